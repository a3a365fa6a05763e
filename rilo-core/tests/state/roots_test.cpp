/*
 * Pins down the values that consensus hashes and rewards must have: the state root, the
 * transaction root, the block reward and a Keccak-256 digest. The roots are recomputed
 * independently from their plain input and compared, then inputs are changed to see which ones
 * matter. The reward is checked at the edges of its schedule.
 */
#include "rilo/state/roots.hpp"

#include <gtest/gtest.h>

#include <string>

#include "rilo/crypto/keccak.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/reward.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::state {
namespace {

using namespace rilo::testing;

// Only a view of the string's bytes, so the string must outlive its use.
ByteView bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The state root written out the slow way: the whole text in memory, hashed at once.
std::string root_from_full_text(const ChainState& s) {
  const std::string full = to_json(s);
  // Returns the text between two markers, searching for the second only after the first. With a
  // burned total of 123456789, the markers around it yield just those digits.
  const auto slice = [&full](std::string_view from, std::string_view to) {
    const std::size_t a = full.find(from) + from.size();
    return full.substr(a, full.find(to, a) - a);
  };
  // The 11 skips the marker "channels": with its quotes and colon. The rest of the text is taken
  // whole, which works because channels come last in the state's JSON.
  std::string text = "[" + slice("\"accounts\":", ",\"channels\":") + "," +
                     full.substr(full.find("\"channels\":") + 11, std::string::npos);
  text.pop_back();  // the state's closing brace
  std::string burned = slice("\"total_burned_pulse\":", ",");
  text += "," + burned + "]";
  return wire::to_hex(crypto::sha3_256(bytes_of(text)));
}

TEST(StateRoot, IsTheHashOfAccountsChannelsAndBurnedTotal) {
  ChainState s(5);
  EXPECT_EQ(s.compute_state_root(), wire::to_hex(crypto::sha3_256(bytes_of("[{},{},0]"))));
  // Enough entries that the text is hashed in several pieces.
  for (int i = 0; i < 3000; ++i) s.accounts["rilo1" + std::to_string(i * 7)] = {U128_MAX, 1};
  ChannelState c;
  c.channel_id = std::string(64, 'c');
  c.status = ChannelStatus::Closed;
  s.channels[c.channel_id] = c;
  s.total_burned_pulse = 123456789;
  const std::string root = s.compute_state_root();
  EXPECT_EQ(root, root_from_full_text(s));

  // Fields outside the three do not enter it.
  ChainState other = s;
  other.chain_id = 6;
  other.height = 9;
  other.tip_hash = "x";
  other.difficulty = 1;
  other.recent_timestamps = {1};
  other.total_minted_pulse = 1;
  other.cumulative_work = 1;
  EXPECT_EQ(other.compute_state_root(), root);
  // The counterpart to the edits above: one more burned pulse is enough to change the root.
  other.total_burned_pulse += 1;
  EXPECT_NE(other.compute_state_root(), root);
}

TEST(TxRoot, EmptyListTagOrConcatenatedHashes) {
  EXPECT_EQ(ChainState::compute_tx_root({}).value(),
            wire::to_hex(crypto::sha3_256(bytes_of("RILO_EMPTY_TXS"))));
  EXPECT_NE(ChainState::compute_tx_root({}).value(),
            wire::to_hex(crypto::sha3_256(bytes_of(GENESIS_EMPTY_TXS_TAG))));
  const auto a = signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), 5);
  const auto b = signed_transfer(test_key(2), TEST_CHAIN_ID, 0, test_address(1), 6);
  Bytes both;
  for (const auto& tx : {a, b}) {
    const Hash32 h = wire::tx_hash(tx).value();
    both.insert(both.end(), h.begin(), h.end());
  }
  // The root hashes the raw 32-byte hashes end to end, 64 bytes for two transactions, not their
  // hex text. Swapping the two therefore changes it.
  EXPECT_EQ(ChainState::compute_tx_root({a, b}).value(), wire::to_hex(crypto::sha3_256(both)));
  EXPECT_NE(ChainState::compute_tx_root({b, a}).value(),
            ChainState::compute_tx_root({a, b}).value());

  auto broken = b;
  // A transaction that can't be hashed makes the whole root fail with its error instead of being
  // skipped.
  std::get<wire::Transfer>(broken.payload).amount_pulse = "";
  const auto r = ChainState::compute_tx_root({a, broken});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(),
            "wire error: invalid decimal u128 field: cannot parse integer from empty string");
}

TEST(Reward, Schedule) {
  // The reward halves every 6'307'200 blocks, from 8'000'000'000'000 down to 500'000'000'000 in
  // the fifth period. At 31'536'000 another halving would give 250'000'000'000, but the floor of
  // 300'000'000'000 applies, up to the largest height.
  const std::pair<std::uint64_t, u128> cases[] = {
      {0, 8'000'000'000'000},
      {6'307'199, 8'000'000'000'000},
      {6'307'200, 4'000'000'000'000},
      {12'614'400, 2'000'000'000'000},
      {18'921'600, 1'000'000'000'000},
      {25'228'800, 500'000'000'000},
      {31'535'999, 500'000'000'000},
      {31'536'000, 300'000'000'000},
      {1'000'000'000'000, 300'000'000'000},
      {~0ull, 300'000'000'000},
  };
  for (const auto& [height, reward] : cases) EXPECT_EQ(block_reward(height), reward) << height;
}

// Keccak-256 and SHA3-256 differ in their padding, so this digest of the empty input would expose
// a mix-up of the two.
TEST(Keccak256Hex, KnownAnswer) {
  EXPECT_EQ(wire::to_hex(crypto::keccak_256({})),
            "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
}

}  // namespace
}  // namespace rilo::state
