/*
 * Exercises the records that take a chain state back over a block, and the check of a run of
 * headers before their blocks are applied. For undo, a short chain is applied through a journal,
 * which yields one record per block; the records are then played back newest first and the state
 * is compared with a snapshot taken before each block. Other tests cover how priors are recorded
 * and how damaged record text is refused. The header test links a mined run to a base tip, sums
 * its difficulty, and damages one thing at a time.
 */
#include "rilo/state/block_undo.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "rilo/state/apply_block.hpp"
#include "rilo/state/branch_headers.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/testing/blocks.hpp"
#include "rilo/testing/hash_chain.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::state {
namespace {

using namespace rilo::testing;

constexpr std::uint64_t T0 = 1'700'000'000;

// The transactions of each block of a short chain from genesis (block h at T0 + 10 h): two
// transfers from one account, two channels opened, one closed, the other refunded once expired.
std::vector<wire::SignedTransaction> txs_at(std::uint64_t height, const ChainState& s,
                                            const TestHashChain& chain) {
  constexpr std::uint64_t LONG = T0 + 1000;
  // Between blocks 4 and 5: block 4 is at T0 + 40, still before expiry, while block 5 at T0 + 50
  // is past it, so the refund can apply there.
  constexpr std::uint64_t SHORT = T0 + 45;
  auto open = [&](std::uint64_t nonce, std::uint64_t expires) {
    return signed_tx(test_key(1), TEST_CHAIN_ID, nonce,
                     wire::OpenChannel{test_address(1), test_address(2), wire::format_u128(RILO),
                                       chain.root_hex(), 5, wire::format_u128(RILO / 5), expires,
                                       wire::format_u128(FEE)});
  };
  // Channel ids are not known beforehand, so a channel is looked up in the state by its expiry,
  // which differs between the two. Before they are opened the result would be an empty string.
  auto expiring_at = [&](std::uint64_t expires) {
    for (const auto& [id, c] : s.channels)
      if (c.expires_at == expires) return id;
    return std::string();
  };
  switch (height) {
    case 1:
      return {signed_transfer(test_key(0), TEST_CHAIN_ID, 0, test_address(1), 5 * RILO),
              signed_transfer(test_key(0), TEST_CHAIN_ID, 1, test_address(3), RILO)};
    case 2:
      return {open(0, LONG), open(1, SHORT)};
    case 3:
      // The recipient closes with the second preimage, claiming 2 of the 5 steps.
      return {signed_tx(
          test_key(2), TEST_CHAIN_ID, 0,
          wire::CloseChannel{expiring_at(LONG), chain.preimage_hex(2), 2, wire::format_u128(FEE)})};
    case 5:
      // Nonces 0 and 1 of this sender went to the two opens in block 2, so the refund carries 2.
      return {signed_tx(test_key(1), TEST_CHAIN_ID, 2,
                        wire::RefundChannel{expiring_at(SHORT), wire::format_u128(FEE)})};
    default:
      return {};
  }
}

TEST(BlockUndo, UndoingEachBlockGivesTheStateBeforeItBackToTheFreshState) {
  const TestHashChain chain(5);
  ChainState s(TEST_CHAIN_ID);
  std::vector<std::string> before_json;
  std::vector<BlockUndo> undos;
  for (std::uint64_t h = 0; h <= 5; ++h) {
    const Block b = h == 0 ? ChainState::genesis_block(TEST_CHAIN_ID, test_address(0), T0)
                           : next_block(s, test_address(0), txs_at(h, s, chain), T0 + 10 * h);
    // Guards against transactions being dropped while the block is built; the undo checks would
    // otherwise pass on blocks that change less than intended. The state has not moved yet, so the
    // second call gives the same list.
    ASSERT_EQ(b.txs.size(), txs_at(h, s, chain).size()) << h;
    // Snapshot i is the state before block i, which is what undoing record i must restore.
    before_json.push_back(to_json(s));
    StateJournal journal(s);
    ASSERT_TRUE(journal.apply_block(b).ok()) << h;
    // The record is taken after the block has applied and before the journal is committed.
    undos.push_back(journal.undo_record());
    journal.commit();
    // The stored form reads back to the same record.
    auto read = block_undo_from_json(to_json(undos.back()));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), undos.back());
  }
  // Closed and refunded channels stay in the map with a new status, so undo has to restore changed
  // entries as well as remove added ones.
  EXPECT_EQ(s.channels.size(), 2u);
  // Records hold prior values, so they must be undone from the last block back. The decrement sits
  // in the condition because an unsigned index cannot go below zero.
  for (std::size_t i = undos.size(); i-- > 0;) {
    undo_block(s, undos[i]);
    EXPECT_EQ(to_json(s), before_json[i]) << i;
  }
  // Even genesis is undone: accounts it created must be gone, not left with a zero balance.
  EXPECT_EQ(to_json(s), to_json(ChainState(TEST_CHAIN_ID)));
}

TEST(BlockUndo, EachEntryIsRecordedOnceWithItsPriorBeforeTheBlock) {
  ChainState s(TEST_CHAIN_ID);
  s.accounts["rilo1a"] = {10, 1};
  StateJournal j(s);
  j.put_account("rilo1a", {20, 2});
  j.credit("rilo1b", 5);
  j.put_account("rilo1a", {30, 3});
  const BlockUndo undo = j.undo_record();
  ASSERT_EQ(undo.accounts.size(), 2u);
  // The second write to this account neither adds an entry nor replaces the prior. Keeping {20, 2}
  // would restore a value from the middle of the block.
  EXPECT_EQ(undo.accounts[0], (AccountPrior{"rilo1a", AccountState{10, 1}}));
  // No prior means that the account did not exist, which is different from an account with balance
  // 0.
  EXPECT_EQ(undo.accounts[1], (AccountPrior{"rilo1b", std::nullopt}));
  j.commit();
}

TEST(BlockUndo, MalformedTextIsRefusedWithAReason) {
  const std::string good = to_json(BlockUndo{});
  ASSERT_TRUE(block_undo_from_json(good).ok());
  struct Case {
    std::string text;
    std::string error_part;
  };
  // An empty error_part is found in any string, so those cases require only a refusal with some
  // message. The others also fix what the message must mention.
  const std::vector<Case> cases{
      {"", ""},
      {"[]", ""},
      {"{\"height\":1}", "missing field"},
      {good.substr(0, good.size() - 1), ""},
      {R"({"height":0,"tip_hash":"","difficulty":0,"recent_timestamps":[],"total_minted_pulse":0,)"
       R"("total_burned_pulse":0,"cumulative_work":0,"accounts":[{"address":"a"}],"channels":[]})",
       "missing field `prior`"},
      {R"({"height":0,"tip_hash":"","difficulty":0,"recent_timestamps":[],"total_minted_pulse":0,)"
       R"("total_burned_pulse":0,"cumulative_work":0,"accounts":[{"address":"a","prior":7}],)"
       R"("channels":[]})",
       ""},
      {R"({"height":-1,"tip_hash":"","difficulty":0,"recent_timestamps":[],"total_minted_pulse":0,)"
       R"("total_burned_pulse":0,"cumulative_work":0,"accounts":[],"channels":[]})",
       "u64"},
  };
  for (const auto& c : cases) {
    auto read = block_undo_from_json(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_FALSE(read.error().empty());
    EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
  }
}

TEST(BranchHeaders, SumsTheWorkOfALinkedRunAndNamesTheFirstFault) {
  const ChainState base = genesis_state(TEST_CHAIN_ID, test_address(0), T0);
  const auto blocks = chain_of(base, test_address(1), 3, T0 + 100);
  std::vector<BlockHeader> headers;
  u128 work = 0;
  for (const auto& b : blocks) {
    headers.push_back(b.header);
    // The expected sum is taken straight from the difficulties, independently of the function
    // under test.
    work += b.header.difficulty;
  }
  auto sum = check_branch_headers(base.tip_hash, headers);
  ASSERT_TRUE(sum.ok()) << sum.error();
  EXPECT_EQ(sum.value(), work);
  // An empty run is valid and adds no work.
  EXPECT_EQ(check_branch_headers(base.tip_hash, {}).value(), 0u);

  struct Case {
    std::string name;
    std::string parent;
    std::function<void(std::vector<BlockHeader>&)> damage;
    std::string error;
  };
  // Each case damages its own copy of the headers, so one fault does not carry over. Messages name
  // a header by its height, not by its index: h[2] is header 3.
  const std::vector<Case> cases{
      {"wrong parent", std::string(64, 'f'), [](auto&) {}, "header 1: prev_hash does not link"},
      {"broken link", base.tip_hash, [](auto& h) { h[2].prev_hash = std::string(64, '0'); },
       "header 3: prev_hash does not link"},
      {"height skip", base.tip_hash,
       [&](auto& h) {
         // The message names the claimed height 9. Height is part of the PoW input, so the proof
         // found for height 3 need not hold any more, yet the height fault is the one expected.
         h[2].height = 9;
         h[2].prev_hash = h[1].block_hash_hex();
       },
       "header 9: height does not follow"},
      {"claimed difficulty", base.tip_hash,
       [](auto& h) { h[1].difficulty = std::uint64_t{1} << 40; }, "header 2: PoW target not met"},
  };
  for (const auto& c : cases) {
    auto damaged = headers;
    c.damage(damaged);
    auto checked = check_branch_headers(c.parent, damaged);
    ASSERT_FALSE(checked.ok()) << c.name;
    EXPECT_EQ(checked.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace rilo::state
