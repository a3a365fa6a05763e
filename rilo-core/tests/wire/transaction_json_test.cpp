/*
 * Checks the JSON form of transactions in both directions. Writing must give one exact compact
 * text with members in declaration order, and json_size must predict its length. Reading is more
 * lenient, taking shuffled members, unknown members and array forms, yet it refuses missing,
 * duplicate or wrongly typed fields, often with a fixed message. Most reading tests start from
 * TRANSFER_TEXT, as it stands or edited through transfer_with. Decimal and hex strings are carried
 * as plain text here and are judged only when the preimage is built.
 */
#include "rilo/wire/transaction_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rilo/wire/preimage.hpp"

namespace {

using namespace rilo::wire;

// Must stay in the writer's exact form, because AcceptedForms compares to_json output with it byte
// for byte.
const std::string TRANSFER_TEXT =
    R"({"chain_id":7,"nonce":3,"payload":{"type":"Transfer","sender":"rilo1s","recipient":"rilo1r",)"
    R"("amount_pulse":"5","fee_pulse":"100000000"},"public_key_hex":"aa","signature_hex":"bb"})";

SignedTransaction with_payload(TxPayload payload) {
  return SignedTransaction{1, 2, std::move(payload), "0a", "0b"};
}

TEST(TransactionJson, WritesEachKindInDeclarationOrderAndReadsItBack) {
  // The largest u32 and u64 values show that numbers are written in full, without rounding to a
  // double. "+07" must come back as written, since normalising it would change the text.
  const std::pair<SignedTransaction, std::string> cases[] = {
      {with_payload(Transfer{"rilo1s", "rilo1r", "5", "100000000"}),
       R"({"chain_id":1,"nonce":2,"payload":{"type":"Transfer","sender":"rilo1s",)"
       R"("recipient":"rilo1r","amount_pulse":"5","fee_pulse":"100000000"},)"
       R"("public_key_hex":"0a","signature_hex":"0b"})"},
      {with_payload(OpenChannel{"rilo1s", "rilo1r", "900", "ab", 4294967295u, "3",
                                18446744073709551615ull, "1"}),
       R"({"chain_id":1,"nonce":2,"payload":{"type":"OpenChannel","sender":"rilo1s",)"
       R"("recipient":"rilo1r","deposit_pulse":"900","root_hash_hex":"ab",)"
       R"("max_steps":4294967295,"unit_price_pulse":"3","expires_at":18446744073709551615,)"
       R"("fee_pulse":"1"},"public_key_hex":"0a","signature_hex":"0b"})"},
      {with_payload(CloseChannel{"cc", "dd", 0, "2"}),
       R"({"chain_id":1,"nonce":2,"payload":{"type":"CloseChannel","channel_id_hex":"cc",)"
       R"("final_preimage_hex":"dd","steps":0,"fee_pulse":"2"},"public_key_hex":"0a",)"
       R"("signature_hex":"0b"})"},
      {with_payload(RefundChannel{"ee", "+07"}),
       R"({"chain_id":1,"nonce":2,"payload":{"type":"RefundChannel","channel_id_hex":"ee",)"
       R"("fee_pulse":"+07"},"public_key_hex":"0a","signature_hex":"0b"})"},
  };
  for (const auto& [tx, text] : cases) {
    EXPECT_EQ(to_json(tx), text);
    const auto back = transaction_from_json(text);
    // Stops here on failure, because the next lines dereference back.
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, tx);
    EXPECT_EQ(to_json(*back), text);
    // The document form holds the same members; its compact text is the same bytes.
    EXPECT_EQ(json::to_compact(to_json_value(tx)), text);
    // Reads from the document directly, without passing through text.
    EXPECT_EQ(*transaction_from_value(to_json_value(tx)), tx);
  }
}

TEST(TransactionJson, EscapesStringsItWrites) {
  // The quote, backslash and newline would each break the text if written raw, so a correct round
  // trip shows that they were escaped.
  const SignedTransaction tx = with_payload(RefundChannel{"a\"b\\c\n", "1"});
  const auto back = transaction_from_json(to_json(tx));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, tx);
}

TEST(TransactionJson, SizeCountedWithoutWritingEqualsTheWrittenText) {
  const std::string key(3904, 'a'), signature(6618, 'f');  // ML-DSA-65 widths in hex
  const SignedTransaction cases[] = {
      {7, 0, Transfer{"rilo1s", "rilo1r", "1", "100000000"}, key, signature},
      {0, 18446744073709551615ull, Transfer{"", "", "", ""}, "", ""},
      {1, 9, OpenChannel{"rilo1s", "rilo1r", "900", "ab", 4294967295u, "3", 0, "1"}, key,
       signature},
      {1, 10, CloseChannel{std::string(64, 'c'), std::string(64, 'd'), 0, "2"}, key, signature},
      {1, 11, CloseChannel{"cc", "dd", 4294967295u, "100000000"}, "0a", "0b"},
      {1, 12, RefundChannel{"ee", "+07"}, "0a", "0b"},
      // Every escape the writer knows: the two-character ones, \u00XX, and UTF-8 kept as is.
      {1, 13, Transfer{"q\"b\\s", "\b\f\n\r\t", "\x01\x1f", "\xc3\xa9\x7f"}, "\"", "\\"},
      {1, 14, RefundChannel{std::string("\0\0", 2), "\x10"}, "0a\n", "\u2028"},
  };
  for (const auto& tx : cases) {
    EXPECT_EQ(json_size(tx), to_json(tx).size()) << to_json(tx);
    // append_json adds to the string it is given, so it must start empty for its size to be that
    // of the payload alone.
    std::string payload;
    append_json(payload, tx.payload);
    EXPECT_EQ(json_size(tx.payload), payload.size()) << payload;
  }
}

TEST(TransactionJson, SortedDocumentForRpc) {
  const auto tx = transaction_from_json(TRANSFER_TEXT);
  ASSERT_TRUE(tx.ok());
  // Members are sorted by name at every level, which puts "type" last in the payload, whereas
  // to_json writes it first.
  EXPECT_EQ(json::to_sorted(to_json_value(*tx)),
            R"({"chain_id":7,"nonce":3,"payload":{"amount_pulse":"5","fee_pulse":"100000000",)"
            R"("recipient":"rilo1r","sender":"rilo1s","type":"Transfer"},)"
            R"("public_key_hex":"aa","signature_hex":"bb"})");
}

TEST(TransactionJson, AcceptedForms) {
  const SignedTransaction want = *transaction_from_json(TRANSFER_TEXT);
  // All of these must read as the same transaction. With "type" last, the reader meets the
  // payload's fields before it knows their kind. In the array forms position replaces the names,
  // with the kind as first element of the payload.
  const std::string accepted[] = {
      // "type" last, members shuffled, unknown members in envelope and payload.
      R"({"signature_hex":"bb","memo":"hi","payload":{"fee_pulse":"100000000","sender":"rilo1s",)"
      R"("recipient":"rilo1r","amount_pulse":"5","extra":[1,{"x":2}],"type":"Transfer"},)"
      R"("nonce":3,"public_key_hex":"aa","chain_id":7})",
      // Array forms, for the envelope and the payload.
      R"([7,3,["Transfer","rilo1s","rilo1r","5","100000000"],"aa","bb"])",
      R"({"chain_id":7,"nonce":3,"payload":["Transfer","rilo1s","rilo1r","5","100000000"],)"
      R"("public_key_hex":"aa","signature_hex":"bb"})",
      " \n" + TRANSFER_TEXT + "\t",
  };
  for (const std::string& text : accepted) {
    const auto got = transaction_from_json(text);
    ASSERT_TRUE(got.ok()) << text << ": " << got.error();
    EXPECT_EQ(*got, want) << text;
    // Whatever form came in, writing gives the one standard text again.
    EXPECT_EQ(to_json(*got), TRANSFER_TEXT);
  }
  // A stray "sender" in a close payload is ignored.
  const auto close = transaction_from_json(
      R"({"chain_id":1,"nonce":2,"payload":{"type":"CloseChannel","sender":"rilo1s",)"
      R"("channel_id_hex":"cc","final_preimage_hex":"dd","steps":4,"fee_pulse":"2"},)"
      R"("public_key_hex":"0a","signature_hex":"0b"})");
  // "sender" is a field of other kinds but not of a close, so it counts as an unknown member.
  ASSERT_TRUE(close.ok()) << close.error();
  EXPECT_EQ(*close, with_payload(CloseChannel{"cc", "dd", 4, "2"}));
}

// Replaces the first occurrence of `from` in the transfer text.
std::string transfer_with(std::string_view from, std::string_view to) {
  std::string s = TRANSFER_TEXT;
  // The text in from must occur: otherwise find returns npos and replace throws std::out_of_range.
  s.replace(s.find(from), from.size(), to);
  return s;
}

TEST(TransactionJson, RefusedForms) {
  // An empty message means that only the refusal is checked, not its wording. Which error wins
  // shows the order of work: a bare Transfer payload reports `sender` although chain_id is absent
  // too, so the payload is read before the envelope is checked for gaps. With only signature_hex
  // present, the first missing member in declaration order is named, chain_id.
  // 18446744073709551616 is 2^64, one past the largest u64.
  const std::pair<std::string, std::string> refused[] = {
      {transfer_with(R"(,"signature_hex":"bb")", ""), "missing field `signature_hex`"},
      {transfer_with(R"("chain_id":7,)", ""), "missing field `chain_id`"},
      {R"({"payload":{"type":"Transfer"}})", "missing field `sender`"},
      {R"({"signature_hex":"bb"})", "missing field `chain_id`"},
      {transfer_with(R"("type":"Transfer",)", ""), "missing field `type`"},
      {transfer_with(R"("recipient":"rilo1r",)", ""), "missing field `recipient`"},
      {transfer_with(R"("nonce":3,)", R"("nonce":3,"nonce":4,)"), "duplicate field `nonce`"},
      {transfer_with(R"("fee_pulse":"100000000")", R"("fee_pulse":"1","fee_pulse":"2")"),
       "duplicate field `fee_pulse`"},
      {transfer_with(R"("type":"Transfer",)", R"("type":"Transfer","type":"Transfer",)"),
       "duplicate field `type`"},
      {transfer_with(R"("Transfer")", R"("transfer")"),
       "unknown variant `transfer`, expected one of `Transfer`, `OpenChannel`, `CloseChannel`, "
       "`RefundChannel`"},
      {transfer_with(R"("amount_pulse":"5")", R"("amount_pulse":5)"),
       "invalid type: integer `5`, expected a string"},
      {transfer_with(R"("nonce":3)", R"("nonce":"3")"), ""},
      {transfer_with(R"("nonce":3)", R"("nonce":-3)"), ""},
      {transfer_with(R"("nonce":3)", R"("nonce":3.5)"), ""},
      {transfer_with(R"("chain_id":7)", R"("chain_id":18446744073709551616)"), ""},
      {transfer_with(R"("payload":{)", R"("payload":7,"x":{)"), ""},
      {R"([7,3,["Transfer","rilo1s","rilo1r","5"],"aa","bb"])", ""},
      {"[7,3]", ""},
      {TRANSFER_TEXT + "x", ""},
      {"", ""},
  };
  for (const auto& [text, message] : refused) {
    const auto got = transaction_from_json(text);
    ASSERT_FALSE(got.ok()) << text;
    if (!message.empty()) {
      EXPECT_EQ(got.error(), message) << text;
    }
  }
}

TEST(TransactionJson, U32FieldsRefuseOverflow) {
  // MAX is not valid JSON; it marks the place where with_max puts the number, so the template is
  // never parsed as it stands.
  const std::string open =
      R"({"chain_id":1,"nonce":2,"payload":{"type":"OpenChannel","sender":"s","recipient":"r",)"
      R"("deposit_pulse":"1","root_hash_hex":"ab","max_steps":MAX,"unit_price_pulse":"1",)"
      R"("expires_at":5,"fee_pulse":"1"},"public_key_hex":"0a","signature_hex":"0b"})";
  const auto with_max = [&](std::string_view v) {
    std::string s = open;
    s.replace(s.find("MAX"), 3, v);
    return transaction_from_json(s);
  };
  // 4294967295 is 2^32 - 1, the largest u32. One more must be refused, not wrapped to 0.
  ASSERT_TRUE(with_max("4294967295").ok());
  const auto over = with_max("4294967296");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "invalid value: integer `4294967296`, expected u32");
}

// Reading does not look inside decimal strings: "abc" is a valid JSON string, so the transaction
// reads without error and the fault appears only in signing_preimage.
TEST(TransactionJson, UnparsableFieldsReadAndFailAtThePreimage) {
  const auto tx =
      transaction_from_json(transfer_with(R"("amount_pulse":"5")", R"("amount_pulse":"abc")"));
  ASSERT_TRUE(tx.ok()) << tx.error();
  EXPECT_EQ(signing_preimage(*tx).error().display(),
            "invalid decimal u128 field: invalid digit found in string");
}

}  // namespace
