/*
 * Tests the chain state as plain data: its defaults and lookups, amount and error texts, and above
 * all its JSON form. A sample state filled with extreme values is written, read back and compared,
 * and its text is then edited in one place at a time to check the reader's rules. In this form
 * amounts are bare numbers up to 128 bits, maps are ordered by key bytes, and an array of values
 * in declaration order is read as well.
 */
#include "rilo/state/chain_state.hpp"

#include <gtest/gtest.h>

#include <string>

#include "rilo/state/amount.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/state_error.hpp"

namespace rilo::state {
namespace {

// 2^128 - 1, written out because the expected texts need it in decimal.
constexpr const char* U128_MAX_TEXT = "340282366920938463463374607431768211455";

// Deposit, max_steps and expires_at hold the largest values of their 128-, 32- and 64-bit types,
// so a reader or writer that narrows them fails the round trip.
ChannelState sample_channel(std::string id, ChannelStatus status) {
  ChannelState c;
  c.channel_id = std::move(id);
  c.sender = "rilo1sender";
  c.recipient = "rilo1recipient";
  c.deposit_pulse = U128_MAX;
  c.root_hash_hex = std::string(64, 'a');
  c.max_steps = 4294967295u;
  c.unit_price_pulse = 7;
  c.expires_at = 18446744073709551615ull;
  c.status = status;
  c.settled_amount_pulse = 5;
  c.steps_settled = 3;
  c.opened_height = 9;
  return c;
}

ChainState sample_state() {
  ChainState s(7);
  s.height = 12;
  s.tip_hash = std::string(64, 'f');
  s.difficulty = 99;
  s.recent_timestamps = {1, 2, 18446744073709551615ull};
  s.total_minted_pulse = U128_MAX;
  s.total_burned_pulse = 1;
  // 2^100 needs more than 64 bits; in the text it is 1267650600228229401496703205376.
  s.cumulative_work = static_cast<u128>(1) << 100;
  s.accounts["rilo1b"] = {U128_MAX, 3};
  s.accounts["rilo1a"] = {0, 0};
  // Keys are inserted out of order, and each channel has a different status, so both the ordering
  // and all three status names are exercised.
  s.channels["bb"] = sample_channel("bb", ChannelStatus::Refunded);
  s.channels["aa"] = sample_channel("aa", ChannelStatus::Closed);
  s.channels["ab"] = sample_channel("ab", ChannelStatus::Open);
  return s;
}

TEST(ChainState, FreshStateAndAccessors) {
  const ChainState s(7);
  EXPECT_EQ(to_json(s),
            "{\"chain_id\":7,\"height\":0,\"tip_hash\":\"" + std::string(64, '0') +
                "\",\"difficulty\":16,\"recent_timestamps\":[],\"total_minted_pulse\":0,"
                "\"total_burned_pulse\":0,\"cumulative_work\":0,\"accounts\":{},\"channels\":{}}");
  // A fresh state waits for block 0, while the sample state at height 12 expects 13. Height alone
  // does not tell this, because a fresh state is also at height 0.
  EXPECT_TRUE(s.before_genesis());
  EXPECT_EQ(s.expected_height(), 0u);
  // Lookups do not validate the address: an unknown or malformed one reads as balance 0 and nonce
  // 0.
  for (const char* address : {"rilo1anything", "", "not an address"}) {
    EXPECT_EQ(s.get_balance(address), 0u);
    EXPECT_EQ(s.get_nonce(address), 0u);
  }
  const ChainState funded = sample_state();
  EXPECT_EQ(funded.get_balance("rilo1b"), U128_MAX);
  EXPECT_EQ(funded.get_nonce("rilo1b"), 3u);
  EXPECT_EQ(funded.expected_height(), 13u);
}

TEST(ChainState, FormatsAmountsInCoins) {
  // One coin is 10^12 pulse, so twelve decimals are printed, with zeros kept. 1 gives
  // 0.000000000001, and the largest value must come out without rounding.
  const std::pair<u128, const char*> cases[] = {
      {0, "0.000000000000"},
      {1, "0.000000000001"},
      {8000000000000, "8.000000000000"},
      {PULSE_PER_RILO * 123 + 450000000000, "123.450000000000"},
      {U128_MAX, "340282366920938463463374607.431768211455"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(format_rilo_amount(amount), text);
}

TEST(ChainState, ErrorDisplayTexts) {
  // These texts are matched exactly, including the numbers placed in them, so rewording a message
  // breaks the test.
  const std::pair<StateError, const char*> cases[] = {
      {StateError(wire::WireError::invalid_hex("Odd number of digits")),
       "wire error: invalid hex field: Odd number of digits"},
      {StateError::wrong_chain_id(1, 2), "wrong chain_id: expected 1, got 2"},
      {StateError::fee_below_base(99999999), "fee 99999999 below BASE_TX_FEE_PULSE"},
      {StateError::invalid_signer(), "invalid public key or signer address mismatch"},
      {StateError::invalid_signature(), "invalid ML-DSA-65 signature"},
      {StateError::invalid_nonce(4, 5), "invalid nonce: expected 4, got 5"},
      {StateError::insufficient_balance(U128_MAX, 3),
       "insufficient balance: have 340282366920938463463374607431768211455, need 3"},
      {StateError::invalid_tx("u128 overflow"), "invalid transaction parameters: u128 overflow"},
      {StateError::channel_not_found("ab"), "channel not found: ab"},
      {StateError::channel_not_open(), "channel is not OPEN"},
      {StateError::hashchain_failed(), "hashchain verification failed"},
      {StateError::block_validation("prev_hash mismatch"),
       "block validation error: prev_hash mismatch"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.display(), text);
}

TEST(ChainStateJson, WritesMapsInByteOrderOfKeys) {
  ChainState s(1);
  // Bytes must compare as unsigned. As signed values, 0xc3 would be negative and sort before "B"
  // instead of last.
  for (const char* key : {"b", "ab", "a", "B", "\xc3\xa9", "a\x7f"}) s.accounts[key] = {1, 0};
  const std::string text = to_json(s);
  // Zero is a valid start because the text opens with a brace, so the first key lies at a later
  // position.
  std::size_t last = 0;
  // The quotes are part of the search, so looking for "a" does not stop at "ab".
  for (const char* key : {"\"B\"", "\"a\"", "\"ab\"", "\"a\x7f\"", "\"b\"", "\"\xc3\xa9\""}) {
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
}

TEST(ChainStateJson, WritesEveryMemberInDeclarationOrder) {
  std::string out;
  append_json(out, sample_channel("aa", ChannelStatus::Closed));
  EXPECT_EQ(out, std::string("{\"channel_id\":\"aa\",\"sender\":\"rilo1sender\",\"recipient\":"
                             "\"rilo1recipient\",\"deposit_pulse\":") +
                     U128_MAX_TEXT + ",\"root_hash_hex\":\"" + std::string(64, 'a') +
                     "\",\"max_steps\":4294967295,\"unit_price_pulse\":7,\"expires_at\":"
                     "18446744073709551615,\"status\":\"CLOSED\",\"settled_amount_pulse\":5,"
                     "\"steps_settled\":3,\"opened_height\":9}");
  // append_json adds to the end of the string, so the channel text has to go first.
  out.clear();
  append_json(out, AccountState{8000000000000, 0});
  EXPECT_EQ(out, "{\"balance_pulse\":8000000000000,\"nonce\":0}");
  // The value tree must serialise to the same bytes as the direct writer.
  EXPECT_EQ(wire::json::to_compact(to_json_value(sample_channel("aa", ChannelStatus::Open))), [] {
    std::string t;
    append_json(t, sample_channel("aa", ChannelStatus::Open));
    return t;
  }());
}

TEST(ChainStateJson, RoundTripIsByteExact) {
  const ChainState s = sample_state();
  const std::string text = to_json(s);
  // Confirms that the largest amount is written as full digits, not in a rounded or exponent form.
  EXPECT_NE(text.find(U128_MAX_TEXT), std::string::npos);
  const auto back = chain_state_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, s);
  EXPECT_EQ(to_json(*back), text);

  // The empty case: no accounts, channels or timestamps.
  const auto fresh = chain_state_from_json(to_json(ChainState(7)));
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_EQ(*fresh, ChainState(7));
}

// Replaces the first occurrence of `from` in `text`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // EXPECT is used because ASSERT needs a function returning void. The check catches a pattern
  // that no longer occurs, which would otherwise leave the text unchanged and the case testing
  // nothing; the guard below then keeps replace from throwing.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ChainStateJson, ReadingRules) {
  const std::string text = to_json(sample_state());

  // cumulative_work is the one optional field.
  const auto no_work = chain_state_from_json(
      replaced(text, "\"cumulative_work\":1267650600228229401496703205376,", ""));
  ASSERT_TRUE(no_work.ok()) << no_work.error();
  // Text without the field still loads, with the work read as 0.
  EXPECT_EQ(no_work->cumulative_work, 0u);

  // Unknown members are skipped, at every level.
  const auto extra = chain_state_from_json(
      replaced(replaced(text, "{\"chain_id\"", "{\"memo\":[1,{}],\"chain_id\""), "\"nonce\":3",
               "\"nonce\":3,\"x\":null"));
  ASSERT_TRUE(extra.ok()) << extra.error();
  EXPECT_EQ(*extra, sample_state());

  struct Refusal {
    std::string text;
    std::string message_part;
  };
  // Beside missing and repeated fields, these cover status names in the wrong case, numbers one
  // past the 128-, 32- and 64-bit limits, and amounts given as a fraction, a negative or a string.
  // Last come a short array, cut-off text and null. An empty message_part accepts any error text.
  const Refusal refusals[] = {
      {replaced(text, "\"recent_timestamps\":[1,2,18446744073709551615],", ""),
       "missing field `recent_timestamps`"},
      {replaced(text, ",\"nonce\":0", ""), "missing field `nonce`"},
      {replaced(text, "\"opened_height\":9", "\"other\":9"), "missing field `opened_height`"},
      {replaced(text, "\"height\":12", "\"height\":12,\"height\":12"), "duplicate field `height`"},
      {replaced(text, "\"nonce\":3", "\"nonce\":3,\"nonce\":3"), "duplicate field `nonce`"},
      {replaced(text, "\"CLOSED\"", "\"closed\""), "unknown variant `closed`"},
      {replaced(text, U128_MAX_TEXT, "340282366920938463463374607431768211456"), ""},
      {replaced(text, "\"total_burned_pulse\":1", "\"total_burned_pulse\":1.0"), ""},
      {replaced(text, "\"total_burned_pulse\":1", "\"total_burned_pulse\":-1"), ""},
      {replaced(text, "\"total_burned_pulse\":1", "\"total_burned_pulse\":\"1\""), ""},
      {replaced(text, "\"max_steps\":4294967295", "\"max_steps\":4294967296"), ""},
      {replaced(text, "\"height\":12", "\"height\":18446744073709551616"), ""},
      {"[1,2]", ""},
      {"{\"chain_id\":7", ""},
      {"null", ""},
  };
  for (const Refusal& r : refusals) {
    const auto read = chain_state_from_json(r.text);
    // Stops at the first text that is accepted, since there would be no error to look at.
    ASSERT_FALSE(read.ok()) << r.text;
    EXPECT_NE(read.error().find(r.message_part), std::string::npos) << read.error();
  }
}

TEST(ChainStateJson, AcceptsArrayFormInDeclarationOrder) {
  const std::string account_array = "[5,1]";
  // Values follow the order in which the object form writes them, so the last one, 3, is
  // opened_height.
  const std::string channel_array =
      "[\"ab\",\"s\",\"r\",1,\"" + std::string(64, 'a') + "\",1,1,0,\"REFUNDED\",0,0,3]";
  // The 12 after the two totals is cumulative_work, followed by the accounts and channels maps.
  // Array and object forms may be mixed: the maps are objects whose values are arrays.
  const std::string state_array = "[7,0,\"" + std::string(64, '0') +
                                  "\",16,[],0,0,12,{\"rilo1a\":" + account_array +
                                  "},{\"ab\":" + channel_array + "}]";
  const auto read = chain_state_from_json(state_array);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->get_balance("rilo1a"), 5u);
  EXPECT_EQ(read->channels.at("ab").status, ChannelStatus::Refunded);
  EXPECT_EQ(read->channels.at("ab").opened_height, 3u);
  EXPECT_EQ(read->cumulative_work, 12u);
  // This array ends after total_burned_pulse, so accounts and channels are missing too, and it is
  // refused.
  EXPECT_FALSE(chain_state_from_json("[7,0,\"" + std::string(64, '0') + "\",16,[],0,0]").ok());
}

}  // namespace
}  // namespace rilo::state
