/*
 * Tests the building of a candidate block: which offered transactions get in, what header results,
 * and how a JSON size limit cuts the list. A candidate comes as an unmined block together with the
 * state it would lead to, so the tests mine it, apply it to the original state and compare the two
 * results. The budget tests measure blocks of known prefixes first and then pass those sizes back
 * as limits.
 */
#include "rilo/state/candidate.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "channel_fixtures.hpp"
#include "rilo/state/apply_block.hpp"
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
using namespace fixtures;

constexpr std::uint64_t T0 = 1'700'000'000;

TEST(Candidate, EmptyListBeforeGenesisAppliesAsTheFirstBlock) {
  // Building is possible on a const state: the effects go into the state returned with the block.
  const ChainState fresh(TEST_CHAIN_ID);
  const CandidateBlock c = fresh.build_candidate_block(test_address(0), {}, T0).value();
  const BlockHeader& h = c.block.header;
  EXPECT_EQ(h.height, 0u);
  EXPECT_EQ(h.difficulty, 16u);
  EXPECT_EQ(h.prev_hash, std::string(64, '0'));
  EXPECT_EQ(h.tx_root, ChainState::compute_tx_root({}).value());  // not the genesis tag
  EXPECT_EQ(h.reward_pulse, "8000000000000");
  EXPECT_EQ(h.burned_pulse, "0");
  EXPECT_EQ(h.nonce, 0u);
  // Both hashes are already filled in, but for nonce 0, which need not meet the target. That is
  // why the block passes through mined before apply_block.
  EXPECT_EQ(c.block.hash, h.block_hash_hex());
  EXPECT_EQ(c.block.pow_hash, h.pow_hash_hex());
  EXPECT_TRUE(c.block.txs.empty());

  ChainState s(TEST_CHAIN_ID);
  ASSERT_TRUE(s.apply_block(mined(c.block)).ok());
  EXPECT_EQ(s.accounts, c.state.accounts);
  EXPECT_EQ(s.total_minted_pulse, c.state.total_minted_pulse);
}

TEST(Candidate, KeepsWhatAppliesInOfferedOrderAndMatchesApplyBlock) {
  ChainState s = genesis_state(TEST_CHAIN_ID, test_address(0), T0);
  // Kept as text to prove later that building left every written field of s alone.
  const std::string before = to_json(s);

  const auto first = signed_transfer(test_key(0), TEST_CHAIN_ID, 0, test_address(1), RILO);
  const auto second = signed_transfer(test_key(0), TEST_CHAIN_ID, 1, test_address(2), RILO);
  const auto same_nonce_as_first =
      signed_transfer(test_key(0), TEST_CHAIN_ID, 0, test_address(3), 2 * RILO);
  auto other_chain =
      signed_tx(test_key(0), TEST_CHAIN_ID + 1, 1,
                wire::Transfer{test_address(0), test_address(3), "5", wire::format_u128(FEE)});
  const auto gap = signed_transfer(test_key(0), TEST_CHAIN_ID, 2, test_address(3),
                                   RILO);  // becomes valid only after a later one
  const auto fills_gap = signed_transfer(test_key(0), TEST_CHAIN_ID, 1, test_address(3), RILO);

  // Nonce 1 before nonce 0: the first is dropped. Same nonce twice: only the first offered.
  // Another chain id: dropped.
  const CandidateBlock c =
      s.build_candidate_block(test_address(4),
                              {second, first, same_nonce_as_first, other_chain, gap, fills_gap},
                              T0 + 20)
          .value();
  // Trace with the sender at nonce 0: second (1) is dropped, first (0) is kept, and the next nonce
  // becomes 1. The repeated 0, the other chain and gap (2) are then dropped, and fills_gap (1) is
  // kept. gap would fit now but is not tried again, since the list is gone through once.
  ASSERT_EQ(c.block.txs.size(), 2u);
  EXPECT_EQ(c.block.txs[0], first);
  EXPECT_EQ(c.block.txs[1], fills_gap);
  EXPECT_EQ(to_json(s), before);  // the state it was built on is untouched

  const BlockHeader& h = c.block.header;
  EXPECT_EQ(h.height, 1u);
  EXPECT_EQ(h.prev_hash, s.tip_hash);
  EXPECT_EQ(h.difficulty, s.difficulty);
  EXPECT_EQ(h.timestamp, T0 + 20);
  EXPECT_EQ(h.burned_pulse, wire::format_u128(FEE));  // two fees, half of each
  EXPECT_EQ(h.tx_root, ChainState::compute_tx_root(c.block.txs).value());
  // The miner gets the 8 RILO reward and the unburned halves of the two fees, which add up to one
  // FEE.
  EXPECT_EQ(c.state.get_balance(test_address(4)), 8 * RILO + FEE);
  // Fields that apply_block sets after the state root keep their input values.
  EXPECT_EQ(c.state.height, s.height);
  EXPECT_EQ(c.state.tip_hash, s.tip_hash);
  EXPECT_EQ(c.state.cumulative_work, s.cumulative_work);

  // The state root in the header was computed while building. Applying the mined block must reach
  // the same accounts, channels and totals, or that root would not match.
  ASSERT_TRUE(s.apply_block(mined(c.block)).ok());
  EXPECT_EQ(s.accounts, c.state.accounts);
  EXPECT_EQ(s.channels, c.state.channels);
  EXPECT_EQ(s.total_minted_pulse, c.state.total_minted_pulse);
  EXPECT_EQ(s.total_burned_pulse, c.state.total_burned_pulse);
  EXPECT_EQ(s.compute_state_root(), h.state_root);
}

// A state past genesis where addresses 1 and 2 are funded.
ChainState funded_tip() {
  // The fields are set by hand, with no blocks behind them. A non-zero height and tip hash make
  // the next block an ordinary one, not genesis.
  ChainState s(TEST_CHAIN_ID);
  s.height = 3;
  s.tip_hash = std::string(64, 'a');
  s.accounts[test_address(1)] = {100 * RILO, 0};
  s.accounts[test_address(2)] = {100 * RILO, 0};
  return s;
}

// Compact JSON bytes of the candidate of `txs` once mined with the widest nonce.
std::size_t widest_size(const ChainState& s, std::vector<wire::SignedTransaction> txs) {
  Block b = s.build_candidate_block(test_address(0), std::move(txs), T0).value().block;
  // The widest nonce has 20 digits against 1 for the candidate's 0. Measuring with it leaves room
  // for whatever nonce mining finds.
  b.header.nonce = std::numeric_limits<std::uint64_t>::max();
  return to_json(resealed(b)).size();
}

TEST(Candidate, JsonBudgetTakesTheLongestPrefixThatFits) {
  const ChainState s = funded_tip();
  std::vector<wire::SignedTransaction> offered;
  for (std::uint64_t n = 0; n < 4; ++n)
    offered.push_back(signed_transfer(test_key(1), TEST_CHAIN_ID, n, test_address(3), RILO));
  const Block unbounded = s.build_candidate_block(test_address(0), offered, T0).value().block;
  ASSERT_EQ(unbounded.txs.size(), 4u);
  // With k transactions the burned sum grows from "0" through 8 to 9 digits.
  for (std::size_t k = 0; k <= offered.size(); ++k) {
    // The burned sum changes width, so the size of a block is not a fixed amount per transaction.
    // Each prefix length is therefore measured on its own.
    SCOPED_TRACE(k);
    const std::vector<wire::SignedTransaction> prefix(offered.begin(), offered.begin() + k);
    const std::size_t exact = widest_size(s, prefix);
    const Block at = s.build_candidate_block(test_address(0), offered, T0, nullptr, nullptr, exact)
                         .value()
                         .block;
    // Whole blocks are compared, so the transaction that did not fit must leave no trace in the
    // header's roots or burned sum either.
    EXPECT_EQ(at, s.build_candidate_block(test_address(0), prefix, T0).value().block);
    // With no transactions there is no shorter prefix to fall back to.
    if (k == 0) continue;
    // One byte less must cost exactly the last transaction, which shows that the limit is
    // inclusive and exact.
    const Block below =
        s.build_candidate_block(test_address(0), offered, T0, nullptr, nullptr, exact - 1)
            .value()
            .block;
    EXPECT_EQ(below.txs.size(), k - 1);
  }
  // A budget below the empty block gives the empty block; none gives today's answer.
  EXPECT_TRUE(s.build_candidate_block(test_address(0), offered, T0, nullptr, nullptr, 10)
                  .value()
                  .block.txs.empty());
  EXPECT_EQ(s.build_candidate_block(test_address(0), offered, T0, nullptr, nullptr, std::nullopt)
                .value()
                .block,
            unbounded);
}

TEST(Candidate, JsonBudgetStopsAtTheFirstThatAppliesButDoesNotFit) {
  const ChainState s = funded_tip();
  const TestHashChain chain(4);
  const auto small = signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(3), RILO);
  const auto later_small = signed_transfer(test_key(1), TEST_CHAIN_ID, 1, test_address(3), RILO);
  const auto open =
      signed_tx(test_key(2), TEST_CHAIN_ID, 0, open_payload(2, 3, RILO, chain, 4, 1));  // larger
  const auto stale = signed_transfer(test_key(1), TEST_CHAIN_ID, 9, test_address(3),
                                     RILO);  // does not apply, takes no room
  const std::size_t two_small = widest_size(s, {small, later_small});
  // Precondition of the test: if small and open together fitted in the space of two transfers, the
  // limit would not stop at open.
  ASSERT_LT(two_small, widest_size(s, {small, open}));

  // stale has nonce 9 while the account is at 0, so it is skipped without ending the block. open
  // does apply but is too large, and that ends the selection.
  const Block b = s.build_candidate_block(test_address(0), {stale, small, open, later_small}, T0,
                                          nullptr, nullptr, two_small)
                      .value()
                      .block;
  ASSERT_EQ(b.txs.size(), 1u);  // later_small would fit, but the open ended the block
  EXPECT_EQ(b.txs[0], small);
  EXPECT_LE(to_json(b).size(), two_small);
}

}  // namespace
}  // namespace rilo::state
