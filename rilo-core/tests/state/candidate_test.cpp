#include "rilo/state/candidate.hpp"

#include <gtest/gtest.h>

#include "rilo/state/apply_block.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/testing/blocks.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::state {
namespace {

using namespace rilo::testing;

constexpr std::uint64_t T0 = 1'700'000'000;

TEST(Candidate, EmptyListBeforeGenesisAppliesAsTheFirstBlock) {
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
  EXPECT_EQ(c.state.get_balance(test_address(4)), 8 * RILO + FEE);
  // Fields that apply_block sets after the state root keep their input values.
  EXPECT_EQ(c.state.height, s.height);
  EXPECT_EQ(c.state.tip_hash, s.tip_hash);
  EXPECT_EQ(c.state.cumulative_work, s.cumulative_work);

  ASSERT_TRUE(s.apply_block(mined(c.block)).ok());
  EXPECT_EQ(s.accounts, c.state.accounts);
  EXPECT_EQ(s.channels, c.state.channels);
  EXPECT_EQ(s.total_minted_pulse, c.state.total_minted_pulse);
  EXPECT_EQ(s.total_burned_pulse, c.state.total_burned_pulse);
  EXPECT_EQ(s.compute_state_root(), h.state_root);
}

}  // namespace
}  // namespace rilo::state
