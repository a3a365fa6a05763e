/*
 * Exercises block application on an in-memory chain state, from genesis through a mined sequence
 * of blocks to refusals and rollback. Blocks are built against the state they will be applied to,
 * because height, previous hash, difficulty and state root in the header have to match what that
 * state expects next. Refusals are compared by their exact message, and the JSON form of the state
 * is taken before and after to show that a refused block leaves nothing behind. The last test
 * routes signature checks through a counting verifier and applies blocks inside a journal, which
 * undoes its changes unless committed.
 */
#include "rilo/state/apply_block.hpp"

#include <gtest/gtest.h>

#include "rilo/crypto/keys.hpp"
#include "rilo/pow/difficulty.hpp"
#include "rilo/pow/target.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/state_journal.hpp"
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

constexpr std::uint64_t T0 = 1'700'000'000;

// Leaves test_address(0) with the genesis reward of 8 RILO and nonce 0, so key 0 can already sign
// a transfer in the first block after it.
ChainState after_genesis() {
  return genesis_state(TEST_CHAIN_ID, test_address(0), T0);
}

TEST(Genesis, DeterministicAndAppliesToAFreshState) {
  const Block g = ChainState::genesis_block(TEST_CHAIN_ID, test_address(0), T0);
  EXPECT_EQ(ChainState::genesis_block(TEST_CHAIN_ID, test_address(0), T0), g);
  EXPECT_NE(ChainState::genesis_block(TEST_CHAIN_ID, test_address(0), T0 + 1).hash, g.hash);
  // Genesis carries no transactions, yet its root differs from that of an empty list, so it can't
  // be reproduced by computing the root of its body.
  EXPECT_NE(g.header.tx_root, ChainState::compute_tx_root({}).value());
  EXPECT_EQ(g.header.prev_hash, std::string(64, '0'));
  EXPECT_EQ(g.header.reward_pulse, "8000000000000");
  EXPECT_EQ(g.header.burned_pulse, "0");
  EXPECT_EQ(g.header.difficulty, 16u);
  EXPECT_TRUE(pow::hash_meets_difficulty(g.header.pow_hash(), 16));
  EXPECT_TRUE(g.txs.empty());

  ChainState s(TEST_CHAIN_ID);
  ASSERT_TRUE(s.apply_block(g).ok());
  EXPECT_EQ(s.height, 0u);
  EXPECT_EQ(s.tip_hash, g.hash);
  EXPECT_FALSE(s.before_genesis());
  EXPECT_EQ(s.expected_height(), 1u);
  // The genesis time is not entered in the window, so the difficulty for block 1 is computed from
  // 16 and an empty list.
  EXPECT_TRUE(s.recent_timestamps.empty());
  EXPECT_EQ(s.difficulty, pow::next_difficulty(16, {}));
  EXPECT_EQ(s.cumulative_work, 16u);
  EXPECT_EQ(s.get_balance(test_address(0)), 8 * RILO);
  EXPECT_EQ(s.total_minted_pulse, 8 * RILO);

  const std::string before = to_json(s);
  const auto again = s.apply_block(g);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().display(), "block validation error: expected height 1, got 0");
  EXPECT_EQ(to_json(s), before);

  // Another chain id, or an invalid miner address, is refused by a fresh state.
  ChainState other(TEST_CHAIN_ID + 1);
  EXPECT_EQ(other.apply_block(g).error().display(), "block validation error: wrong block chain_id");
  ChainState fresh(TEST_CHAIN_ID);
  EXPECT_EQ(
      fresh.apply_block(ChainState::genesis_block(TEST_CHAIN_ID, "rilo1bad", T0)).error().display(),
      "block validation error: invalid miner rilo1 address");
  EXPECT_EQ(to_json(fresh), to_json(ChainState(TEST_CHAIN_ID)));
}

// Rewards fund the accounts; transfers and a channel move value across thirteen blocks whose
// spacing first lowers and then raises the difficulty.
TEST(ApplyBlock, ThirteenBlocksWithTimestampWindowDifficultyAndWork) {
  ChainState s = after_genesis();
  const TestHashChain chain(5);
  std::vector<std::uint64_t> stamps;
  u128 work = 16;
  bool fell = false;
  bool rose = false;
  std::uint64_t t = T0;
  for (std::uint64_t h = 1; h <= 13; ++h) {
    // Blocks 1 to 3 come 40 s apart and the other ten 1 s apart, so block 3 is at T0 + 120 and
    // block 13 at T0 + 130.
    t += h <= 3 ? 40 : 1;
    std::vector<wire::SignedTransaction> txs;
    if (h == 2)
      txs.push_back(signed_transfer(test_key(0), TEST_CHAIN_ID, 0, test_address(1), 3 * RILO));
    if (h == 3) {
      // The deposit of 1 RILO equals five steps of RILO / 5, and account 1 can pay it because
      // block 2 sent it 3 RILO.
      txs.push_back(
          signed_tx(test_key(1), TEST_CHAIN_ID, 0,
                    wire::OpenChannel{test_address(1), test_address(2), wire::format_u128(RILO),
                                      chain.root_hex(), 5, wire::format_u128(RILO / 5), t + 1000,
                                      wire::format_u128(FEE)}));
    }
    if (h == 4) {
      // Block 3 opened the one channel in the state, so the first map entry is it. Claiming 2 of
      // the 5 steps needs the preimage for 2.
      const std::string id = s.channels.begin()->first;
      txs.push_back(
          signed_tx(test_key(2), TEST_CHAIN_ID, 0,
                    wire::CloseChannel{id, chain.preimage_hex(2), 2, wire::format_u128(FEE)}));
    }
    // Read before applying, since apply_block replaces s.difficulty with the value for the
    // following block.
    const std::uint64_t d = s.difficulty;
    const Block b = next_block(s, test_address(0), txs, t);
    EXPECT_EQ(b.txs.size(), txs.size()) << h;
    ASSERT_TRUE(s.apply_block(b).ok()) << h;
    stamps.push_back(t);
    // Mirrors the state's window of 12 timestamps: once block 13 is added, block 1's entry falls
    // out.
    if (stamps.size() > 12) stamps.erase(stamps.begin());
    work += d;
    EXPECT_EQ(s.height, h);
    EXPECT_EQ(s.tip_hash, b.hash);
    EXPECT_EQ(s.recent_timestamps, stamps);
    EXPECT_EQ(s.difficulty, pow::next_difficulty(d, stamps));
    EXPECT_EQ(s.cumulative_work, work);
    fell = fell || s.difficulty < d;
    rose = rose || s.difficulty > d;
  }
  EXPECT_TRUE(fell);
  EXPECT_TRUE(rose);
  ASSERT_EQ(s.recent_timestamps.size(), 12u);
  EXPECT_EQ(s.recent_timestamps.front(), T0 + 80);  // block 2 onwards

  // 14 rewards, of which the fees' burned halves are gone from circulation.
  EXPECT_EQ(s.total_minted_pulse, 14 * 8 * RILO);
  EXPECT_EQ(s.total_burned_pulse, 3 * FEE / 2);
  // 3 RILO received, less the 1 RILO deposit and the opening fee, plus the three unclaimed steps
  // returned at closing: 2.6 RILO - FEE.
  EXPECT_EQ(s.get_balance(test_address(1)), 3 * RILO - RILO - FEE + 3 * (RILO / 5));
  EXPECT_EQ(s.get_balance(test_address(2)), 2 * (RILO / 5) - FEE);
  // The channel is closed by now, so no value is locked in a deposit and the account balances
  // alone must add up to minted minus burned.
  u128 total = 0;
  for (const auto& [address, account] : s.accounts) total += account.balance_pulse;
  EXPECT_EQ(total, s.total_minted_pulse - s.total_burned_pulse);
}

TEST(ApplyBlock, HeaderRefusalsLeaveTheStateUntouched) {
  ChainState s = after_genesis();
  s.accounts[test_address(1)] = {10 * RILO,
                                 0};  // funded directly, so the block can carry a transfer
  // The transfer makes burned_pulse non-zero, which the burned_pulse case below relies on when it
  // writes 0.
  const Block good =
      next_block(s, test_address(0),
                 {signed_transfer(test_key(1), TEST_CHAIN_ID, 0, test_address(2), RILO)}, T0 + 20);
  const std::uint64_t d = s.difficulty;

  // A nonce whose work hash misses the target (most do at this difficulty).
  Block weak = good;
  do {
    ++weak.header.nonce;
  } while (pow::hash_meets_difficulty(weak.header.pow_hash(), d));
  weak = resealed(weak);

  struct Case {
    // Points at the text without owning it, so difficulty_text has to stay alive until the loop
    // over the cases is done.
    const char* text;
    Block block;
  };
  std::vector<Case> cases;
  // Edits a copy of the good block, so the cases don't affect one another. Passing false keeps the
  // hash strings exactly as the edit left them, which the two block hash mismatch cases need.
  const auto edited = [&good](auto edit, bool reseal = true) {
    Block b = good;
    edit(b);
    return reseal ? resealed(b) : b;
  };
  cases.push_back({"block validation error: expected height 1, got 2",
                   edited([](Block& b) { b.header.height = 2; })});
  cases.push_back({"block validation error: wrong block chain_id",
                   edited([](Block& b) { b.header.chain_id = 9; })});
  cases.push_back({"block validation error: prev_hash mismatch",
                   edited([](Block& b) { b.header.prev_hash = std::string(64, '0'); })});
  const std::string difficulty_text = "block validation error: difficulty mismatch: expected " +
                                      std::to_string(d) + ", got " + std::to_string(d + 1);
  cases.push_back({difficulty_text.c_str(), edited([](Block& b) { ++b.header.difficulty; })});
  cases.push_back({"block validation error: PoW target not met", weak});
  cases.push_back({"block validation error: block hash mismatch", edited(
                                                                      [](Block& b) {
                                                                        // The same hex digits in upper case are refused too,
                                                                        // so the hash is compared as text and not by value.
                                                                        for (char& c : b.pow_hash)
                                                                          c = static_cast<char>(
                                                                              std::toupper(c));
                                                                      },
                                                                      false)});
  cases.push_back({"block validation error: block hash mismatch",
                   edited([](Block& b) { b.hash[0] = b.hash[0] == 'a' ? 'b' : 'a'; }, false)});
  // A leading zero keeps the amount the same number, 08000000000000 for 8000000000000, and is
  // still refused: the field has to match as text.
  cases.push_back({"block validation error: reward_pulse mismatch",
                   edited([](Block& b) { b.header.reward_pulse = "0" + b.header.reward_pulse; })});
  cases.push_back({"block validation error: burned_pulse mismatch",
                   edited([](Block& b) { b.header.burned_pulse = "0"; })});
  cases.push_back({"block validation error: state_root mismatch",
                   edited([](Block& b) { b.header.state_root = std::string(64, 'e'); })});
  // One bad transaction after a good one: its own error, nothing of the block kept.
  cases.push_back({"invalid nonce: expected 1, got 0",
                   edited([](Block& b) { b.txs.push_back(b.txs.front()); })});

  const std::string before = to_json(s);
  for (const Case& c : cases) {
    const auto r = s.apply_block(c.block);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().display(), c.text);
    EXPECT_EQ(to_json(s), before) << c.text;
  }
  ASSERT_TRUE(s.apply_block(good).ok());
  EXPECT_EQ(s.get_balance(test_address(2)), RILO);
}

TEST(ApplyBlock, EmptyBlockNeedsBurnedZeroAndIgnoresTxRoot) {
  ChainState s = after_genesis();
  Block b = next_block(s, test_address(0), {}, T0 + 20);
  EXPECT_EQ(b.header.burned_pulse, "0");
  b.header.tx_root = std::string(64, '1');  // not examined, only hashed
  // The changed root alters the header's hash, so the block is mined again before it is applied.
  b = mined(b);
  ASSERT_TRUE(s.apply_block(b).ok());
  EXPECT_EQ(s.get_balance(test_address(0)), 16 * RILO);
}

// Answers as verify_signature, or refuses everything, and counts the calls.
class CountingVerifier final : public SignatureVerifier {
 public:
  explicit CountingVerifier(bool refuse_all = false) : refuse_all_(refuse_all) {}
  bool verify(ByteView message, ByteView signature, ByteView public_key) const override {
    ++calls;
    return !refuse_all_ && crypto::verify_signature(message, signature, public_key);
  }
  mutable int calls = 0;

 private:
  bool refuse_all_;
};

TEST(ApplyBlock, GivenVerifierChecksEverySignatureAndAJournalHoldsTheBlockUntilCommitted) {
  ChainState s = after_genesis();
  const std::string before = to_json(s);
  CountingVerifier counting;
  const Block block = mined(
      s.build_candidate_block(test_address(0),
                              {signed_transfer(test_key(0), TEST_CHAIN_ID, 0, test_address(1), 5),
                               signed_transfer(test_key(0), TEST_CHAIN_ID, 1, test_address(2), 6)},
                              T0 + 60, &counting)
          .value()
          .block);
  // Building the candidate already checked both signatures once; applying the block through the
  // journal below checks them again, which brings the count to 4.
  EXPECT_EQ(counting.calls, 2);
  ChainState by_copy = s;
  ASSERT_TRUE(by_copy.apply_block(block).ok());

  CountingVerifier refusing(true);
  auto refused = s.apply_block(block, &refusing);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(), StateError::invalid_signature().display());
  EXPECT_EQ(to_json(s), before);

  {
    // The journal writes to s itself: its effect shows in s while the journal lives and is undone
    // when it is destroyed.
    StateJournal journal(s);
    ASSERT_TRUE(journal.apply_block(block, &counting).ok());
    EXPECT_EQ(counting.calls, 4);
    EXPECT_EQ(to_json(s), to_json(by_copy));
  }  // dropped without commit
  EXPECT_EQ(to_json(s), before);

  StateJournal journal(s);
  ASSERT_TRUE(journal.apply_block(block).ok());
  journal.commit();
  EXPECT_EQ(to_json(s), to_json(by_copy));
}

}  // namespace
}  // namespace rilo::state
