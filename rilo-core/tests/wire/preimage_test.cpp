/*
 * Pins the exact bytes a transaction signature covers. signing_preimage is compared with layouts
 * written out by hand for the four payload kinds, and tx_hash with the SHA3-256 of those bytes.
 * The sample functions give valid payloads, signed_with wraps one in an envelope, and the later
 * tests spoil or alter chosen fields to see which error or hash comes out. derive_channel_id is
 * checked the same way against its own hand-built input.
 */
#include "rilo/wire/preimage.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/wire/hex.hpp"

namespace {

using rilo::Bytes;
using rilo::Hash32;
using rilo::u128;
using namespace rilo::wire;

Hash32 filled(std::uint8_t b) {
  Hash32 h;
  h.fill(b);
  return h;
}

// Dereferences the result unchecked, so it suits only hashes that encode. The expected layouts
// hold the decoded form, 32 copies of b, not this text.
std::string address_of(std::uint8_t b) {
  return *rilo::crypto::hash32_to_address(filled(b));
}
std::string hex_of(std::uint8_t b) {
  return to_hex(filled(b));
}

// Builds expected layouts by hand, byte by byte.
struct Expect {
  Bytes bytes;
  // Each method returns *this, so one chain of calls lists the fields in layout order.
  Expect& raw(std::initializer_list<std::uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  Expect& text(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The count comes first, then the byte: repeat(15, 0).raw({1}) is the number 1 as a 16-byte
  // big-endian integer.
  Expect& repeat(std::size_t n, std::uint8_t b) {
    bytes.insert(bytes.end(), n, b);
    return *this;
  }
};

// The nonce has two different non-zero bytes, so a wrong byte order would show. Key and signature
// can be short dummies because the preimage holds neither.
SignedTransaction signed_with(TxPayload payload) {
  SignedTransaction tx;
  tx.chain_id = 1;
  tx.nonce = 0x0102;
  tx.payload = std::move(payload);
  tx.public_key_hex = "ab";
  tx.signature_hex = "cd";
  return tx;
}

Transfer sample_transfer() {
  return {address_of(0x11), address_of(0x22), "1", "100000000"};
}

// Values are picked so that each field is recognisable in the bytes: 258 is 0x0102, and max_steps
// and expires_at have differing bytes that expose a swapped order.
OpenChannel sample_open() {
  return {
      address_of(0x11), address_of(0x22), "258", hex_of(0x33), 0x0a0b0c0d, "7", 0x05060708, "9"};
}

CloseChannel sample_close() {
  return {hex_of(0x44), hex_of(0x55), 3, "16"};
}
RefundChannel sample_refund() {
  return {hex_of(0x66), "255"};
}

TEST(Preimage, LayoutsMatchHandBuiltBytes) {
  // The common head is 22 bytes: the 5-byte tag, chain id 1 in 8 bytes, the kind in 1 byte and
  // nonce 0x0102 in 8 bytes.
  const auto head = [](std::uint8_t kind) {
    Expect e;
    e.text("RILO1").raw({0, 0, 0, 0, 0, 0, 0, 1, kind, 0, 0, 0, 0, 0, 0, 1, 2});
    return e;
  };
  // After the head come sender, recipient, amount and fee: 22 + 32 + 32 + 16 + 16 = 118 bytes.
  Expect transfer = head(1);
  transfer.repeat(32, 0x11).repeat(32, 0x22).repeat(15, 0).raw({1});
  transfer.repeat(12, 0).raw({0x05, 0xf5, 0xe1, 0x00});  // 100000000
  // Here max_steps takes 4 bytes and expires_at 8, while the three decimal amounts take 16 each:
  // 22 + 32 + 32 + 16 + 32 + 4 + 16 + 8 + 16 = 178.
  Expect open = head(2);
  open.repeat(32, 0x11).repeat(32, 0x22).repeat(14, 0).raw({1, 2}).repeat(32, 0x33);
  open.raw({0x0a, 0x0b, 0x0c, 0x0d}).repeat(15, 0).raw({7});
  open.raw({0, 0, 0, 0, 5, 6, 7, 8}).repeat(15, 0).raw({9});
  Expect close = head(3);
  close.repeat(32, 0x44).repeat(32, 0x55).raw({0, 0, 0, 3}).repeat(15, 0).raw({16});
  Expect refund = head(4);
  refund.repeat(32, 0x66).repeat(15, 0).raw({255});

  const std::pair<TxPayload, Expect> cases[] = {
      {sample_transfer(), transfer},
      {sample_open(), open},
      {sample_close(), close},
      {sample_refund(), refund},
  };
  // Same order as cases, since both are indexed by i below. The literal checks that follow keep a
  // changed constant from passing merely because the builder changed with it.
  const std::size_t lengths[] = {TRANSFER_PREIMAGE_LEN, OPEN_CHANNEL_PREIMAGE_LEN,
                                 CLOSE_CHANNEL_PREIMAGE_LEN, REFUND_CHANNEL_PREIMAGE_LEN};
  EXPECT_EQ(lengths[0], 118u);
  EXPECT_EQ(lengths[1], 178u);
  EXPECT_EQ(lengths[2], 106u);
  EXPECT_EQ(lengths[3], 70u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto got = signing_preimage(signed_with(cases[i].first));
    // Must be an ASSERT: the lines below dereference got.
    ASSERT_TRUE(got.ok()) << i << ": " << got.error().display();
    EXPECT_EQ(got->size(), lengths[i]) << i;
    EXPECT_EQ(to_hex(*got), to_hex(cases[i].second.bytes)) << i;
    EXPECT_EQ(*tx_hash(signed_with(cases[i].first)), rilo::crypto::sha3_256(*got)) << i;
  }
}

// Decimal texts are read by value, not by spelling: one leading plus and leading zeros are
// accepted, while spaces, a minus sign or a second plus are refused.
TEST(Preimage, AmountReadingRule) {
  const auto preimage_with_amount = [](std::string amount) {
    Transfer t = sample_transfer();
    t.amount_pulse = std::move(amount);
    return signing_preimage(signed_with(t));
  };
  const auto five = preimage_with_amount("5");
  ASSERT_TRUE(five.ok());
  for (const char* same : {"05", "+5", "0000005"}) {
    EXPECT_EQ(*preimage_with_amount(same), *five) << same;
  }
  // This is 2^128 - 1, the largest u128. The last failure below is one higher and must report
  // overflow rather than wrap to 0.
  ASSERT_TRUE(preimage_with_amount("340282366920938463463374607431768211455").ok());

  const std::pair<const char*, const char*> failures[] = {
      {"", "cannot parse integer from empty string"},
      {"-5", "invalid digit found in string"},
      {" 5", "invalid digit found in string"},
      {"5 ", "invalid digit found in string"},
      {"+", "invalid digit found in string"},
      {"-", "invalid digit found in string"},
      {"++5", "invalid digit found in string"},
      {"abc", "invalid digit found in string"},
      {"340282366920938463463374607431768211456", "number too large to fit in target type"},
  };
  for (const auto& [text, message] : failures) {
    const auto got = preimage_with_amount(text);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error(), WireError::invalid_decimal(message)) << text;
    EXPECT_EQ(got.error().display(), std::string("invalid decimal u128 field: ") + message);
  }
}

// With two faults in one payload, the error must be that of the field checked first. This order is
// not the layout order: a transfer's amount and fee are read before its addresses, though the
// addresses come first in the bytes.
TEST(Preimage, FirstFaultInOrderIsReported) {
  const std::string bad_address = "rilo1notanaddress";
  // Taken from the address decoder itself and wrapped, so the comparison follows whatever reason
  // the decoder gives for this text.
  const WireError bad_address_error =
      WireError(rilo::crypto::address_to_hash32(bad_address).error());
  const WireError bad_decimal = WireError::invalid_decimal("invalid digit found in string");
  const WireError bad_hex = decode_hex32("zz").error();

  struct Case {
    const char* what;
    TxPayload payload;
    WireError expected;
  };
  std::vector<Case> cases;
  {
    // Each case starts again from a fresh sample; otherwise the faults of the previous case would
    // carry over.
    Transfer t = sample_transfer();
    t.amount_pulse = "x";
    t.recipient = bad_address;
    cases.push_back({"transfer amount before recipient", t, bad_decimal});
    t = sample_transfer();
    t.fee_pulse = "";
    t.sender = bad_address;
    cases.push_back({"transfer fee before sender", t,
                     WireError::invalid_decimal("cannot parse integer from empty string")});
    t = sample_transfer();
    t.sender = bad_address;
    t.recipient = "rilo1other";
    cases.push_back({"transfer sender before recipient", t, bad_address_error});
  }
  {
    // The order these cases pin for an open is deposit, unit price, fee, root hash, then sender.
    OpenChannel o = sample_open();
    o.deposit_pulse = "x";
    o.unit_price_pulse = "";
    cases.push_back({"open deposit before unit price", o, bad_decimal});
    o = sample_open();
    o.unit_price_pulse = "x";
    o.fee_pulse = "";
    cases.push_back({"open unit price before fee", o, bad_decimal});
    o = sample_open();
    o.fee_pulse = "x";
    o.root_hash_hex = "zz";
    cases.push_back({"open fee before root", o, bad_decimal});
    o = sample_open();
    o.root_hash_hex = "zz";
    o.sender = bad_address;
    cases.push_back({"open root before sender", o, bad_hex});
  }
  {
    // Close and refund read their hex fields before the fee, the reverse of an open, where the fee
    // comes before the root hash.
    CloseChannel c = sample_close();
    c.channel_id_hex = "zz";
    c.final_preimage_hex = "abc";
    cases.push_back({"close channel id before final preimage", c, bad_hex});
    c = sample_close();
    c.final_preimage_hex = "zz";
    c.fee_pulse = "x";
    cases.push_back({"close final preimage before fee", c, bad_hex});
    RefundChannel r = sample_refund();
    r.channel_id_hex = "zz";
    r.fee_pulse = "x";
    cases.push_back({"refund channel id before fee", r, bad_hex});
  }
  for (const Case& c : cases) {
    const auto got = signing_preimage(signed_with(c.payload));
    ASSERT_FALSE(got.ok()) << c.what;
    EXPECT_EQ(got.error(), c.expected) << c.what << ": " << got.error().display();
    // tx_hash has to pass on the preimage error unchanged.
    EXPECT_EQ(tx_hash(signed_with(c.payload)).error(), c.expected) << c.what;
  }
  EXPECT_EQ(bad_address_error.kind, WireError::Kind::Crypto);
}

TEST(Preimage, TxHashIgnoresKeyAndSignatureOnly) {
  const SignedTransaction base = signed_with(sample_open());
  const Hash32 hash = *tx_hash(base);
  SignedTransaction other = base;
  other.public_key_hex = "00ff";
  // A signature of a quite different length must leave the hash alone too.
  other.signature_hex = std::string(6618, 'e');
  EXPECT_EQ(*tx_hash(other), hash);

  // Six copies, each with one change, so a field left out of the hash is named by its index i.
  std::vector<SignedTransaction> changed(6, base);
  changed[0].chain_id = 2;
  changed[1].nonce = 0x0103;
  std::get<OpenChannel>(changed[2].payload).max_steps += 1;
  std::get<OpenChannel>(changed[3].payload).expires_at += 1;
  std::get<OpenChannel>(changed[4].payload).recipient = address_of(0x23);
  std::get<OpenChannel>(changed[5].payload).unit_price_pulse = "8";
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(*tx_hash(changed[i]), hash) << i;
  EXPECT_EQ(*tx_hash_hex(base), to_hex(hash));
}

TEST(Preimage, HexCaseAndPrefixDoNotMatter) {
  CloseChannel lower = sample_close();
  // 2 + 62 digits make the 64 that 32 bytes need; the 0x prefix is not counted among them.
  lower.channel_id_hex = "ab" + std::string(62, 'c');
  CloseChannel upper = lower;
  upper.channel_id_hex = "0xAB" + std::string(62, 'C');
  EXPECT_EQ(*signing_preimage(signed_with(lower)), *signing_preimage(signed_with(upper)));
}

// fee_pulse must give the fee even when other fields would make signing_preimage fail, and must
// still refuse a malformed fee such as "1e5".
TEST(Preimage, FeeReadsOnlyTheFee) {
  Transfer t = sample_transfer();
  t.sender = "broken";
  t.amount_pulse = "-1";
  EXPECT_EQ(*fee_pulse(signed_with(t)), u128{100000000});
  OpenChannel o = sample_open();
  o.root_hash_hex = "nothex";
  EXPECT_EQ(*fee_pulse(signed_with(o)), u128{9});
  EXPECT_EQ(*fee_pulse(signed_with(sample_close())), u128{16});
  EXPECT_EQ(*fee_pulse(signed_with(sample_refund())), u128{255});
  RefundChannel r = sample_refund();
  r.fee_pulse = "1e5";
  EXPECT_EQ(fee_pulse(signed_with(r)).error(),
            WireError::invalid_decimal("invalid digit found in string"));
}

TEST(ChannelId, IsSha3OfTheChannelInput) {
  const Hash32 root = filled(0x77);
  Expect input;
  // The input is 7 + 8 + 32 + 32 + 8 + 32 = 119 bytes: tag, first number, sender, recipient,
  // second number, root. Both numbers are 8 bytes wide, big-endian.
  input.text("RILO_CH").raw({0, 0, 0, 0, 0, 0, 0, 9}).repeat(32, 0x11).repeat(32, 0x22);
  input.raw({0, 0, 0, 0, 0, 0, 0, 4}).repeat(32, 0x77);
  ASSERT_EQ(input.bytes.size(), 119u);
  const Hash32 id = *derive_channel_id(9, address_of(0x11), address_of(0x22), 4, root);
  EXPECT_EQ(id, rilo::crypto::sha3_256(input.bytes));
  // Keccak-256 and SHA3-256 differ only in padding and give digests of equal length, so a mix-up
  // would show nowhere but in the value.
  EXPECT_NE(id, rilo::crypto::keccak_256(input.bytes));

  // One argument changes per line, so each of the five is shown to reach the hash.
  EXPECT_NE(*derive_channel_id(8, address_of(0x11), address_of(0x22), 4, root), id);
  EXPECT_NE(*derive_channel_id(9, address_of(0x12), address_of(0x22), 4, root), id);
  EXPECT_NE(*derive_channel_id(9, address_of(0x11), address_of(0x21), 4, root), id);
  EXPECT_NE(*derive_channel_id(9, address_of(0x11), address_of(0x22), 5, root), id);
  EXPECT_NE(*derive_channel_id(9, address_of(0x11), address_of(0x22), 4, filled(0x78)), id);

  const auto bad_sender = rilo::crypto::address_to_hash32("rilo1bad").error();
  // Both addresses are malformed; the error expected is the one for the sender.
  EXPECT_EQ(derive_channel_id(9, "rilo1bad", "also bad", 4, root).error(), WireError(bad_sender));
}

}  // namespace
