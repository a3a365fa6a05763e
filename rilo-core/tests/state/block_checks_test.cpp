/*
 * Covers two checks made on a block without applying it: whether its timestamp is acceptable and
 * whether its transaction root matches its body. The time tests share one rule, an upper bound
 * from the local clock and a lower bound from the median of the parent's recent timestamps, and
 * also show that the timestamp chosen for a new block satisfies it. The root test takes properly
 * built blocks, damages copies of them and checks them from their transactions and, where these
 * can be hashed, from hashes computed in advance.
 */
#include "rilo/state/block_checks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "rilo/state/candidate.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/testing/blocks.hpp"
#include "rilo/testing/hash_chain.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::state {
namespace {

using namespace rilo::testing;

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

ChainState with_timestamps(std::vector<std::uint64_t> timestamps) {
  ChainState s(TEST_CHAIN_ID);
  s.recent_timestamps = std::move(timestamps);
  return s;
}

TEST(BlockTime, MedianIsTheLowerMiddleOfTheRecentTimestamps) {
  // In sorted order the entry at index (n - 1) / 2 is the median: for 10, 20, 30, 40 that is index
  // 1, so 20, and for the twelve values index 5, so 6. Repeated times keep their places, and an
  // empty window has no median.
  const struct {
    std::vector<std::uint64_t> recent;
    std::optional<std::uint64_t> median;
  } cases[] = {
      {{}, std::nullopt},
      {{5}, 5},
      {{9, 1}, 1},
      {{3, 1, 2}, 2},
      {{40, 10, 30, 20}, 20},
      {{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 6},
      {{7, 7, 1, 7}, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(median_recent_timestamp(with_timestamps(c.recent)), c.median)
        << ::testing::PrintToString(c.recent);
  }
}

TEST(BlockTime, RefusesBlocksFarAheadOfTheClockOrBelowTheMedian) {
  using Kind = BlockTimeRefusal::Kind;
  // With the clock at 1000 the limit of 1120 is itself allowed, and so is the median 200; 1121 and
  // 199 are the first values refused on either side.
  const struct {
    std::vector<std::uint64_t> recent;
    std::uint64_t now;
    std::uint64_t timestamp;
    std::optional<Kind> refused;
    std::string text;
  } cases[] = {
      {{100, 300, 200}, 1000, 1120, std::nullopt, ""},
      {{100, 300, 200},
       1000,
       1121,
       Kind::AheadOfClock,
       "block timestamp 1121 is more than 120 s ahead of the local clock (1000)"},
      {{100, 300, 200}, 1000, 200, std::nullopt, ""},
      {{100, 300, 200},
       1000,
       199,
       Kind::BelowMedian,
       "block timestamp 199 is below the median of recent blocks (200)"},
      // The clock is checked first; no median before the first block after genesis.
      {{5000},
       1000,
       2000,
       Kind::AheadOfClock,
       "block timestamp 2000 is more than 120 s ahead of the local clock (1000)"},
      {{}, 1000, 0, std::nullopt, ""},
      // Near the end of the u64 range nothing wraps.
      {{}, MAX - 120, MAX, std::nullopt, ""},
      {{},
       MAX - 121,
       MAX,
       Kind::AheadOfClock,
       "block timestamp 18446744073709551615 is more than 120 s ahead of the local clock "
       "(18446744073709551494)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timestamp);
    BlockHeader h;
    h.timestamp = c.timestamp;
    const auto checked = check_block_time(h, with_timestamps(c.recent), c.now);
    ASSERT_EQ(checked.ok(), !c.refused);
    if (checked.ok()) continue;
    EXPECT_EQ(checked.error().kind, *c.refused);
    // A block ahead of the clock may pass once time has moved on, so that refusal counts as
    // temporary; no waiting helps a block below its parent's median.
    EXPECT_EQ(checked.error().temporary(), *c.refused == Kind::AheadOfClock);
    EXPECT_EQ(checked.error().display(), c.text);
  }
}

TEST(BlockTime, NextTimestampIsTheLaterOfClockAndMedianAndPasses) {
  // In the third case the median 1050 is later than the clock, so it is used; the result is 50 s
  // ahead and thus within the 120 s allowed.
  const struct {
    std::vector<std::uint64_t> recent;
    std::uint64_t now;
    std::uint64_t expected;
  } cases[] = {
      {{}, 1000, 1000},
      {{900, 950, 990}, 1000, 1000},
      {{900, 1050, 1100}, 1000, 1050},  // a clock behind the chain
      {{1000}, 1000, 1000},
  };
  for (const auto& c : cases) {
    const ChainState parent = with_timestamps(c.recent);
    BlockHeader h;
    h.timestamp = next_block_timestamp(parent, c.now);
    EXPECT_EQ(h.timestamp, c.expected);
    EXPECT_TRUE(check_block_time(h, parent, c.now).ok());
  }
}

TEST(TxRoot, BindsTheBodyToTheHeader) {
  constexpr std::uint64_t T0 = 1'700'000'000;
  const Block genesis = ChainState::genesis_block(TEST_CHAIN_ID, test_address(0), T0);
  ChainState s(TEST_CHAIN_ID);
  ASSERT_TRUE(s.apply_block(genesis).ok());
  const Block two = s.build_candidate_block(
                         test_address(0),
                         {signed_transfer(test_key(0), TEST_CHAIN_ID, 0, test_address(1), RILO),
                          signed_transfer(test_key(0), TEST_CHAIN_ID, 1, test_address(2), RILO)},
                         T0 + 10)
                        .value()
                        .block;
  // The edits below index both transactions, so a block with one left out must stop the test here.
  ASSERT_EQ(two.txs.size(), 2u);
  const Block empty = s.build_candidate_block(test_address(0), {}, T0 + 10).value().block;
  const Block first_candidate =
      ChainState(TEST_CHAIN_ID).build_candidate_block(test_address(0), {}, T0).value().block;

  Block swapped = two;
  std::swap(swapped.txs[0], swapped.txs[1]);
  Block dropped = two;
  dropped.txs.pop_back();
  Block emptied = two;
  emptied.txs.clear();
  Block genesis_tag_later = empty;
  // The genesis root is accepted at height 0 with an empty body; this case moves it to height 1
  // and the next one adds transactions to genesis, and both are refused.
  genesis_tag_later.header.tx_root = genesis_tx_root();
  Block genesis_with_txs = genesis;
  genesis_with_txs.txs = two.txs;
  Block unreadable = two;
  // The root can't be computed for an amount that doesn't parse, so the result is the parse error
  // and not a mismatch.
  std::get<wire::Transfer>(unreadable.txs[0].payload).amount_pulse = "x";

  const std::string mismatch = "block validation error: tx_root does not match its transactions";
  const struct {
    const char* name;
    const Block& block;
    std::string refusal;
  } cases[] = {
      {"genesis", genesis, ""},
      {"empty candidate at height 0", first_candidate, ""},
      {"two transfers", two, ""},
      {"empty block", empty, ""},
      {"swapped", swapped, mismatch},
      {"one dropped", dropped, mismatch},
      {"all dropped", emptied, mismatch},
      {"genesis tag after height 0", genesis_tag_later, mismatch},
      {"genesis tag with transactions", genesis_with_txs, mismatch},
      {"unreadable amount", unreadable,
       "wire error: invalid decimal u128 field: invalid digit found in string"},
  };
  for (const auto& c : cases) {
    const auto checked = check_tx_root(c.block);
    EXPECT_EQ(checked.ok() ? "" : checked.error().display(), c.refusal) << c.name;
    // From hashes worked out before: the same answer wherever every hash can be computed.
    std::vector<Hash32> hashes;
    for (const auto& tx : c.block.txs) {
      if (auto hash = wire::tx_hash(tx); hash.ok()) hashes.push_back(*hash);
    }
    // A transaction that can't be hashed leaves the list short and out of step with the body, so
    // the unreadable case is checked by the first form alone.
    if (hashes.size() != c.block.txs.size()) continue;
    const auto from_hashes = check_tx_root(c.block, hashes);
    EXPECT_EQ(from_hashes.ok() ? "" : from_hashes.error().display(), c.refusal) << c.name;
  }
}

}  // namespace
}  // namespace rilo::state
