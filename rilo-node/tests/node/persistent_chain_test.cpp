/*
 * Opens chains on temporary directories and checks what is stored, what a reopen gives back, and
 * what is left after a refusal or a failed write. Most tests build a block on the current state,
 * apply it to a copy of that state and compare the chain with the copy. Some go beneath the chain
 * to its key-value store, to read raw keys, plant damaged values or make writes fail. The last
 * test replaces the top of a chain with another branch and looks at the blocks and undo records
 * that remain.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../support/test_node.hpp"
#include "node/store.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/network.hpp"
#include "rilo/state/reward.hpp"

namespace rilo::node {
namespace {

using testing::next_block;
using testing::TempDir;
using testing::test_key;

PersistentChain open_ok(const TempDir& dir, std::uint64_t chain_id,
                        std::optional<std::string> genesis) {
  auto chain = PersistentChain::open(dir.str(), chain_id, genesis);
  // The error is read only when opening failed, as a successful result holds none.
  EXPECT_TRUE(chain.ok()) << (chain.ok() ? "" : chain.error());
  return std::move(chain).value();
}

// Extends the chain by one empty block, the way acceptance does.
void append_block(PersistentChain& chain) {
  // The block is applied to a copy, and the chain takes block and new state together in one save.
  // A failed ASSERT leaves only this helper, not the test that called it.
  state::Block block = next_block(chain.state(), test_key(0).address);
  state::ChainState next = chain.state();
  ASSERT_TRUE(next.apply_block(block).ok());
  ASSERT_TRUE(chain.save_block_and_state(block, std::move(next)).ok());
}

TEST(PersistentChain, EmptyStoreWithGenesisAddressHoldsExactlyGenesisAndSnapshot) {
  TempDir dir;
  auto chain = open_ok(dir, 7, test_key(0).address);
  EXPECT_TRUE(chain.has_any_blocks());
  EXPECT_EQ(chain.state().height, 0u);
  // The whole key list is compared, so an extra record, such as an undo record for genesis, would
  // fail the test.
  EXPECT_EQ(chain.store().keys(), (std::vector<std::string>{block_key(0), std::string(STATE_KEY)}));
  auto genesis = chain.get_block(0);
  ASSERT_TRUE(genesis.has_value());
  EXPECT_EQ(genesis->header.timestamp, state::GENESIS_TIMESTAMP);
  EXPECT_EQ(genesis->hash, chain.state().tip_hash);
  // Genesis credits its full reward to the address given at opening.
  EXPECT_EQ(chain.state().get_balance(test_key(0).address), state::REWARD_INITIAL_PULSE);
  // The stored values are the compact JSON forms.
  EXPECT_EQ(chain.store().get(STATE_KEY).value().value(), state::to_json(chain.state()));
  EXPECT_EQ(chain.store().get(block_key(0)).value().value(), state::to_json(*genesis));
}

TEST(PersistentChain, EmptyStoreWithoutGenesisAddressStaysEmpty) {
  TempDir dir;
  // The second round opens what the first one left, so it would show anything that merely opening
  // the store had written.
  for (int open = 0; open < 2; ++open) {
    auto chain = open_ok(dir, 9, std::nullopt);
    EXPECT_FALSE(chain.has_any_blocks());
    EXPECT_EQ(chain.state(), state::ChainState(9));
    EXPECT_TRUE(chain.store().keys().empty());
    EXPECT_TRUE(chain.get_blocks_from(0, 64).empty());
    EXPECT_TRUE(chain.recent_blocks(5).empty());
  }
}

TEST(PersistentChain, ReopenKeepsTheStoredStateWhateverChainIdIsGiven) {
  TempDir dir;
  state::ChainState before;
  {
    // The inner scope closes the store before it is opened again: RocksDB locks its directory, and
    // a second open while the first is alive would fail.
    auto chain = open_ok(dir, 7, test_key(0).address);
    append_block(chain);
    before = chain.state();
  }
  // Both the chain id and the genesis address differ from the first opening. They matter only for
  // an empty store; here the stored chain wins.
  auto chain = open_ok(dir, 8, test_key(1).address);
  EXPECT_EQ(chain.state(), before);
  EXPECT_EQ(chain.state().chain_id, 7u);
  EXPECT_FALSE(chain.store().get(block_key(2)).value().has_value());  // no second genesis
  EXPECT_EQ(chain.get_block(0)->header.miner_address, test_key(0).address);
  // Neither genesis nor the appended block carries a transaction, so there are no hashes to have
  // seen.
  EXPECT_TRUE(chain.seen_tx_hashes().empty());
}

TEST(PersistentChain, OpenRefusals) {
  {
    TempDir dir;
    auto chain = PersistentChain::open(dir.str(), 7, std::string("rilo1notanaddress"));
    ASSERT_FALSE(chain.ok());
    EXPECT_EQ(chain.error(), "block validation error: invalid miner rilo1 address");
    // Opening the bare store shows two things: the failed attempt let go of the directory, and it
    // wrote nothing before refusing the address.
    auto store = KvStore::open(dir.str());
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(store->keys().empty());
  }
  {
    TempDir dir;
    {
      auto store = KvStore::open(dir.str());
      // This is valid JSON but lacks the other fields of a state. The parser's error must reach
      // the caller word for word, and the unreadable snapshot must not be taken for an empty
      // store.
      ASSERT_TRUE(store->write_synced({{std::string(STATE_KEY), "{\"chain_id\":1}"}}).ok());
    }
    auto chain = PersistentChain::open(dir.str(), 7, test_key(0).address);
    ASSERT_FALSE(chain.ok());
    EXPECT_EQ(chain.error(), state::chain_state_from_json("{\"chain_id\":1}").error());
  }
  {
    TempDir dir;
    const std::string file = dir.sub("file");
    // A plain file stands where the store needs a directory. Only the start of the error is
    // compared below, as the rest is worded by RocksDB and the system.
    std::ofstream(file) << "x";
    auto chain = PersistentChain::open(file, 7, std::nullopt);
    ASSERT_FALSE(chain.ok());
    EXPECT_EQ(chain.error().rfind("rocksdb open error: ", 0), 0u) << chain.error();
  }
}

TEST(PersistentChain, BlockQueryBoundaries) {
  TempDir dir;
  auto chain = open_ok(dir, 7, test_key(0).address);
  for (int i = 0; i < 3; ++i) append_block(chain);
  ASSERT_EQ(chain.state().height, 3u);
  auto heights = [](const std::vector<state::Block>& blocks) {
    std::vector<std::uint64_t> out;
    for (const auto& b : blocks) out.push_back(b.header.height);
    return out;
  };
  using H = std::vector<std::uint64_t>;
  // The tip is height 3, so starts of 4 and 5 lie past it and give an empty list, not an error.
  EXPECT_EQ(heights(chain.get_blocks_from(5, 64)), H{});
  EXPECT_EQ(heights(chain.get_blocks_from(4, 64)), H{});
  EXPECT_EQ(heights(chain.get_blocks_from(1, 2)), (H{1, 2}));
  // The largest limit means up to the tip, so the end of the range must be worked out without
  // running past it.
  EXPECT_EQ(heights(chain.get_blocks_from(0, UINT64_MAX)), (H{0, 1, 2, 3}));
  EXPECT_EQ(heights(chain.get_blocks_from(3, 1)), H{3});
  EXPECT_EQ(heights(chain.recent_blocks(10)), (H{3, 2, 1, 0}));
  EXPECT_EQ(heights(chain.recent_blocks(2)), (H{3, 2}));
  // Asking for zero recent blocks still gives the tip. The order is newest first, the reverse of
  // get_blocks_from.
  EXPECT_EQ(heights(chain.recent_blocks(0)), H{3});
  EXPECT_FALSE(chain.get_block(4).has_value());
}

// A sync answer is spliced from these texts, so they must be exactly what writing the blocks a
// range read gives would produce; a damaged text is mended or left out the same way.
TEST(PersistentChain, BlockTextsAreTheTextsOfTheBlocksARangeReadGives) {
  TempDir dir;
  auto chain = open_ok(dir, 7, test_key(0).address);
  for (std::uint64_t i = 0; i < 3; ++i) {
    // Each block carries one transfer, with nonce and amount rising with `i`, so the three texts
    // differ in more than their headers.
    state::Block block = next_block(
        chain.state(), test_key(0).address,
        {rilo::testing::signed_transfer(test_key(0), 7, i, test_key(1).address, 1000 + i)});
    ASSERT_EQ(block.txs.size(), 1u);
    state::ChainState next = chain.state();
    ASSERT_TRUE(next.apply_block(block).ok());
    ASSERT_TRUE(chain.save_block_and_state(block, std::move(next)).ok());
  }
  // The reference answer: read the range as blocks and serialise each again. The texts must match
  // it for whole and damaged stores alike.
  auto written = [&](std::uint64_t start, std::uint64_t limit) {
    std::vector<std::string> texts;
    for (const auto& block : chain.get_blocks_from(start, limit))
      texts.push_back(state::to_json(block));
    return texts;
  };
  // The last two ranges are the empty edges: a start just past the tip, and a limit of zero.
  const std::pair<std::uint64_t, std::uint64_t> ranges[] = {{0, 64},         {1, 2},  {3, 1},
                                                            {0, UINT64_MAX}, {4, 64}, {0, 0}};
  for (const auto& [start, limit] : ranges)
    EXPECT_EQ(chain.block_texts_from(start, limit), written(start, limit)) << start;

  // Height 1 torn, height 2 readable but not as this node writes it, height 3 another height's.
  std::string spaced = chain.store().get(block_key(2)).value().value();
  // A space after the opening brace leaves the JSON meaning the same block but changes its bytes,
  // so handing out the stored text as it is would be wrong.
  spaced.insert(1, " ");
  const std::string misplaced = chain.store().get(block_key(0)).value().value();
  ASSERT_TRUE(
      chain.store()
          .write_synced(
              {{block_key(1), "{\"header\":{"}, {block_key(2), spaced}, {block_key(3), misplaced}})
          .ok());
  const auto texts = chain.block_texts_from(0, 64);
  EXPECT_EQ(texts, written(0, 64));
  // Of four heights only the torn one drops out, so height 2 moves up to index 1. The text
  // misplaced at height 3 still parses and is still returned.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], state::to_json(*chain.get_block(2)));
}

TEST(PersistentChain, RestartKeepsBlocksAndState) {
  TempDir dir;
  state::ChainState before;
  std::optional<state::Block> second;
  {
    auto chain = open_ok(dir, 7, test_key(0).address);
    append_block(chain);
    append_block(chain);
    before = chain.state();
    second = chain.get_block(2);
  }
  auto chain = open_ok(dir, 7, test_key(0).address);
  EXPECT_EQ(chain.state(), before);
  EXPECT_EQ(chain.get_block(2), second);
  // Appending needs a usable tip hash, height and balances, so it tests the reloaded state further
  // than comparing it does.
  append_block(chain);  // and the chain goes on from there
  EXPECT_EQ(chain.state().height, 3u);
}

TEST(PersistentChain, FailedSaveLeavesCommittedStateAndStoreUnchanged) {
  TempDir dir;
  auto chain = open_ok(dir, 7, test_key(0).address);
  const state::ChainState before = chain.state();
  state::Block block = next_block(before, test_key(0).address);
  state::ChainState next = before;
  ASSERT_TRUE(next.apply_block(block).ok());

  // The failure stays in force until it is cleared with nullopt further down, so every write in
  // between is refused.
  chain.store().fail_writes_with("disk full");
  // `next` is passed as a copy because the same state is saved again once writes work.
  auto saved = chain.save_block_and_state(block, next);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "disk full");
  // The state in memory may move only after the write has succeeded; otherwise it would be a block
  // ahead of the store.
  EXPECT_EQ(chain.state(), before);
  EXPECT_FALSE(chain.get_block(1).has_value());

  chain.store().fail_writes_with(std::nullopt);
  ASSERT_TRUE(chain.save_block_and_state(block, next).ok());
  EXPECT_EQ(chain.state(), next);
  EXPECT_EQ(chain.get_block(1), block);
}

// In-place acceptance must leave exactly what applying to a copy and saving it leaves, and
// on a refused block or a failed write the state must be byte for byte as before.
TEST(PersistentChain, ApplyAndSaveMatchesTheCopyAndUndoesRefusalsAndFailedWrites) {
  TempDir dir;
  auto chain = open_ok(dir, testing::TEST_CHAIN_ID, test_key(0).address);
  const std::string before_json = state::to_json(chain.state());
  // Taken before any attempt, so the later checks can tell a state that was put back from one
  // counted as new.
  const std::uint64_t before_version = chain.state_version();
  const state::Block block =
      next_block(chain.state(), test_key(1).address,
                 {testing::signed_transfer(test_key(0), 0, test_key(2).address, 5),
                  testing::signed_transfer(test_key(0), 1, test_key(1).address, 7)});
  // A candidate leaves out transactions that do not apply. Without both transfers, the refusal
  // below would have less to undo.
  ASSERT_EQ(block.txs.size(), 2u);
  state::ChainState by_copy = chain.state();
  ASSERT_TRUE(by_copy.apply_block(block).ok());

  state::Block wrong_reward = block;  // refused only after its transactions are applied
  wrong_reward.header.reward_pulse = "1";
  // Sealed again so that the hash and work fit the changed header; otherwise the block would be
  // refused for those and not for its reward.
  seal_block(wrong_reward);
  auto refused = chain.apply_and_save_block(wrong_reward, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "block apply failed: block validation error: reward_pulse mismatch");
  EXPECT_EQ(state::to_json(chain.state()), before_json);

  chain.store().fail_writes_with("disk full");
  auto failed = chain.apply_and_save_block(block, nullptr);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "disk full");
  EXPECT_EQ(state::to_json(chain.state()), before_json);
  // The failed write was undone, so the version must not move. After the successful save it is one
  // higher, not one higher for each attempt.
  EXPECT_EQ(chain.state_version(), before_version);
  EXPECT_FALSE(chain.get_block(1).has_value());

  chain.store().fail_writes_with(std::nullopt);
  ASSERT_TRUE(chain.apply_and_save_block(block, nullptr).ok());
  EXPECT_EQ(state::to_json(chain.state()), state::to_json(by_copy));
  EXPECT_EQ(chain.state_version(), before_version + 1);
  EXPECT_EQ(chain.get_block(1), block);
  EXPECT_EQ(chain.store().get(STATE_KEY).value(), state::to_json(by_copy));
}

TEST(PersistentChain, SavingAtAStoredHeightReplacesTheBlock) {
  TempDir dir;
  auto chain = open_ok(dir, 7, test_key(0).address);
  const state::ChainState base = chain.state();
  // Miner and timestamp both differ, giving two distinct blocks at height 1 on the same parent.
  state::Block first = next_block(base, test_key(0).address, {}, 1'800'000'000);
  state::Block other = next_block(base, test_key(1).address, {}, 1'800'000'001);
  state::ChainState after_first = base, after_other = base;
  ASSERT_TRUE(after_first.apply_block(first).ok());
  ASSERT_TRUE(after_other.apply_block(other).ok());
  ASSERT_TRUE(chain.save_block_and_state(first, after_first).ok());
  EXPECT_EQ(chain.get_block(1), first);  // read once, so a stale parsed copy would show
  // `other` does not build on the committed tip. This call stores the block and state it is given,
  // without applying the block itself.
  ASSERT_TRUE(chain.save_block_and_state(other, after_other).ok());
  EXPECT_EQ(chain.get_block(1), other);
}

}  // namespace
}  // namespace rilo::node

namespace rilo::node {
namespace {

// Keys of the store under `prefix`, as heights.
std::vector<std::uint64_t> heights_under(PersistentChain& chain, std::string_view prefix) {
  // Keys are a prefix and eight more bytes. The exact length test leaves out the state snapshot
  // and anything else that only begins alike.
  std::vector<std::uint64_t> out;
  for (const auto& key : chain.store().keys()) {
    if (key.size() != prefix.size() + 8 || key.compare(0, prefix.size(), prefix) != 0) continue;
    std::uint64_t h = 0;
    // The height is stored with its highest byte first: final bytes 01 and 02 give 1 * 256 + 2 =
    // 258. That way byte order and height order agree, and the list comes out ascending.
    for (std::size_t i = prefix.size(); i < key.size(); ++i)
      h = (h << 8) | static_cast<std::uint8_t>(key[i]);
    out.push_back(h);
  }
  return out;
}

// A switch to a shorter chain leaves nothing of the old one above the new tip; undo records
// deeper than the undo depth go in the same batch; the work below the tip is read back.
TEST(PersistentChain, SwitchChainReplacesTheTopAndPrunesDeepUndoRecords) {
  TempDir dir;
  auto chain = open_ok(dir, 7, test_key(0).address);
  // With a depth of 3 and the tip at 5, the undo records of heights 3, 4 and 5 stay and those of 1
  // and 2 go.
  chain.set_undo_depth(3);
  const state::ChainState genesis = chain.state();
  std::vector<state::Block> main;
  state::ChainState s = genesis;
  // Starts with the work of genesis, so work[h] is the total after the block at height h.
  std::vector<u128> work{s.cumulative_work};
  for (int i = 0; i < 5; ++i) {
    main.push_back(next_block(s, test_key(1).address));
    ASSERT_TRUE(s.apply_block(main.back()).ok());
    work.push_back(s.cumulative_work);
  }
  // The first argument is the height of the first new block. Only genesis lies below 1, so this
  // switch connects five blocks and removes none.
  ASSERT_TRUE(chain.switch_chain(1, main, false, nullptr, nullptr, nullptr).ok());
  EXPECT_EQ(heights_under(chain, BLOCK_KEY_PREFIX), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(heights_under(chain, UNDO_KEY_PREFIX), (std::vector<std::uint64_t>{3, 4, 5}));
  for (std::uint64_t h = 0; h <= 5; ++h) EXPECT_EQ(chain.work_after(h), work[h]) << h;

  // Rebuilds the state at height 3, the fork point, so that another block 4 can be made on it.
  state::ChainState at3 = genesis;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(at3.apply_block(main[i]).ok());
  const auto other = next_block(at3, test_key(2).address);
  // Read before the switch, so that stale parsed copies would show after it.
  EXPECT_EQ(chain.get_block(4)->hash, main[3].hash);
  EXPECT_EQ(chain.get_block(5)->hash, main[4].hash);
  // The new branch ends at height 4 and the old one at 5, yet the switch goes through: choosing
  // between branches is left to the caller.
  auto switched = chain.switch_chain(4, std::span(&other, 1), false, nullptr, nullptr, nullptr);
  ASSERT_TRUE(switched.ok()) << switched.error();
  EXPECT_EQ(switched->connected, 1u);
  ASSERT_EQ(switched->disconnected.size(), 2u);
  // Removed blocks are listed by rising height, so index 1 is the old block 5.
  EXPECT_EQ(switched->disconnected[1].hash, main[4].hash);
  EXPECT_EQ(heights_under(chain, BLOCK_KEY_PREFIX), (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
  // A depth of 3 below tip 4 would allow height 2 as well, but its record was pruned when the tip
  // was at 5, and a switch does not make it again.
  EXPECT_EQ(heights_under(chain, UNDO_KEY_PREFIX), (std::vector<std::uint64_t>{3, 4}));
  EXPECT_EQ(chain.get_block(4)->hash, other.hash);
  EXPECT_FALSE(chain.get_block(5).has_value());
  ASSERT_TRUE(at3.apply_block(other).ok());
  EXPECT_EQ(state::to_json(chain.state()), state::to_json(at3));

  // Past the undo records (height 2 has none) the fork state is replayed from genesis.
  auto back = chain.switch_chain(2, std::span(main).subspan(1), false, nullptr, nullptr, nullptr);
  // The branch starts at height 2, so blocks 4, 3 and 2 have to come off, and the last has no undo
  // record. main[1] to main[4] are heights 2 to 5, which brings the chain back to `s`.
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(state::to_json(chain.state()), state::to_json(s));
}

}  // namespace
}  // namespace rilo::node
