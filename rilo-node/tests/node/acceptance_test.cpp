/*
 * Drives a node through block acceptance and checks each outcome along with the committed state,
 * the mempool or the store's batch count. Blocks are built with next_block on the state they are
 * to extend, then handed over singly with accept() or as a run with accept_blocks(). Some tests
 * first make store writes fail or fix the node's clock, then undo or move it to show that the same
 * blocks go through.
 */
#include <gtest/gtest.h>

#include "../support/test_node.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/block_checks.hpp"
#include "rilo/state/genesis.hpp"

namespace rilo::node {
namespace {

using testing::next_block;
using testing::NodeFixture;
using testing::signed_transfer;
using testing::test_key;

// Blocks 1..n on top of `base`, each built on the state after the previous one.
std::vector<state::Block> chain_of(state::ChainState base, const std::string& miner, int n) {
  // `base` is a copy, so it can advance block by block while the caller's state stays where it is.
  std::vector<state::Block> blocks;
  for (int i = 0; i < n; ++i) {
    blocks.push_back(next_block(base, miner));
    // The ASSERT_ macros return without a value, so a function with a result has to use EXPECT_.
    EXPECT_TRUE(base.apply_block(blocks.back()).ok());
  }
  return blocks;
}

TEST(Acceptance, OnlyBlocksAboveTheTipPassTheGate) {
  NodeFixture node;
  for (int i = 0; i < 3; ++i) node.extend();
  const state::ChainState before = node.committed();
  ASSERT_EQ(before.height, 3u);
  auto tx = signed_transfer(test_key(0), 0, test_key(1).address, 1000);
  ASSERT_TRUE(node.submit(tx).ok());

  // A different block at the tip's height, and an older height, on no known parent: nothing
  // changes and the block is told apart as such, with the former answer (ignored) beside it.
  auto rival = next_block(node.committed(), test_key(1).address);
  // Only the height field is rewritten, from 4 to 3 and then to 1.
  for (std::uint64_t h : {3u, 1u}) {
    auto block = rival;
    block.header.height = h;
    auto outcome = node.accept(block);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->status, AcceptStatus::UnknownParent);
    EXPECT_EQ(outcome->former_refusal, "");
  }
  EXPECT_EQ(node.committed(), before);
  EXPECT_EQ(node.pending().size(), 1u);

  // A height that leaves a gap is UnknownParent as well, but here former_refusal carries a text:
  // with the tip at 3 the next height is 4, and the block says 5.
  auto skipping = next_block(node.committed(), test_key(0).address);
  skipping.header.height = 5;
  auto unknown = node.accept(skipping);
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(unknown->status, AcceptStatus::UnknownParent);
  EXPECT_EQ(unknown->former_refusal,
            "block apply failed: block validation error: expected height 4, got 5");
  EXPECT_EQ(node.committed(), before);
  // The tip itself again is simply ignored.
  auto again = node.accept(node.run(node->block_at(3)).value());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->status, AcceptStatus::Ignored);
}

TEST(Acceptance, NodeWithoutGenesisTakesAValidGenesisOnly) {
  NodeFixture node(false);
  auto genesis =
      state::ChainState::genesis_block(testing::TEST_CHAIN_ID, test_key(2).address, 1'700'000'000);
  auto later = genesis;
  later.header.height = 5;
  // Without a chain, a wrong height is an error, not an outcome with a status as in the test
  // above.
  auto refused = node.accept(later);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "block apply failed: block validation error: expected height 0, got 5");
  auto stored = node.accept(genesis);
  ASSERT_TRUE(stored.ok());
  EXPECT_TRUE(stored->stored());
  EXPECT_EQ(node.committed().tip_hash, genesis.hash);
}

TEST(Acceptance, AcceptBlocksSortsByHeightAndCountsStored) {
  NodeFixture node;
  auto blocks = chain_of(node.committed(), test_key(0).address, 3);
  EXPECT_EQ(node.run(node->accept_blocks({})).stored, 0u);
  // The blocks arrive as heights 3, 1, 2. All three can be stored in one call only if they are put
  // in order first, since each needs its parent applied.
  EXPECT_EQ(node.run(node->accept_blocks({blocks[2], blocks[0], blocks[1]})).stored, 3u);
  EXPECT_EQ(node.committed().tip_hash, blocks[2].hash);

  NodeFixture other;
  auto first = chain_of(other.committed(), test_key(0).address, 1)[0];
  auto second = chain_of(other.committed(), test_key(1).address, 1)[0];
  // Both blocks have height 1 on the same parent. The one listed first becomes the tip, and the
  // other does not add to the count.
  EXPECT_EQ(other.run(other->accept_blocks({first, second})).stored, 1u);
  EXPECT_EQ(other.committed().tip_hash, first.hash);
}

std::uint64_t batches_written(NodeFixture& node) {
  // The lambda takes the node as a parameter and captures nothing: a coroutine's frame keeps its
  // parameters, but captures stay in the lambda object, which can be gone when the coroutine
  // resumes.
  return node.run([](Node& n) -> boost::asio::awaitable<std::uint64_t> {
    auto chain = co_await n.locks_for_tests().chain();
    co_return chain->store.store().batches_written();
  }(*node));
}

// A run of blocks from one answer is stored in one synced batch: all of it or, when the write
// fails, none; a refused block ends the run, and the blocks before it stay. A block whose
// parent is unknown is reported with its height.
TEST(Acceptance, ARunOfBlocksIsStoredInOneBatch) {
  NodeFixture node;
  auto blocks = chain_of(node.committed(), test_key(0).address, 4);
  // Read before the failing attempt, so the later `writes + 1` also shows that a failed write is
  // not counted.
  const auto writes = batches_written(node);
  node.fail_store_writes_with("disk full");
  EXPECT_EQ(node.run(node->accept_blocks({blocks[0], blocks[1], blocks[2]})).stored, 0u);
  EXPECT_EQ(node.committed().height, 0u);
  node.fail_store_writes_with(std::nullopt);
  EXPECT_EQ(node.run(node->accept_blocks({blocks[0], blocks[1], blocks[2]})).stored, 3u);
  EXPECT_EQ(batches_written(node), writes + 1);
  EXPECT_EQ(node.committed().tip_hash, blocks[2].hash);

  // `blocks` was built on the first fixture's chain, so this part relies on both fixtures starting
  // from the same genesis.
  NodeFixture other;
  auto bad = blocks[2];
  bad.header.reward_pulse = "1";
  // The header has changed, so the block is mined again; otherwise its proof of work could be the
  // reason for refusal instead of the reward.
  bad = ::rilo::testing::mined(bad);
  // Height 3 of another miner's chain, whose heights 1 and 2 are not handed over, so its parent
  // stays unknown.
  auto orphan = chain_of(other.committed(), test_key(1).address, 3)[2];
  auto run = other.run(other->accept_blocks({blocks[0], blocks[1], bad, orphan}));
  EXPECT_EQ(run.stored, 2u);
  EXPECT_EQ(other.committed().tip_hash, blocks[1].hash);
  EXPECT_TRUE(run.unknown_parent);
  EXPECT_EQ(run.first_unknown_height, 3u);
}

// The fault this guards against: the block was applied to the committed state before it was
// stored, so a failed write left the node ahead of its store.
TEST(Acceptance, FailedStoreLeavesCommittedStateAndMempoolUnchanged) {
  NodeFixture node;
  auto tx = signed_transfer(test_key(0), 0, test_key(1).address, 1000);
  ASSERT_TRUE(node.submit(tx).ok());
  const state::ChainState before = node.committed();
  auto block = next_block(before, test_key(0).address, {tx});

  auto set_fault = [&](std::optional<std::string> fault) { node.fail_store_writes_with(fault); };
  set_fault("IO error: no space left on device");
  auto refused = node.accept(block);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "IO error: no space left on device");
  EXPECT_EQ(node.committed(), before);
  // The block contains this transaction, so clearing the pool before the write succeeded would
  // show up here.
  EXPECT_EQ(node.pending().size(), 1u);

  set_fault(std::nullopt);
  // The very same block must now pass: the failed attempt may not leave it marked as already
  // known.
  auto stored = node.accept(block);
  ASSERT_TRUE(stored.ok());
  EXPECT_TRUE(stored->stored());
  EXPECT_TRUE(node.pending().empty());
}

constexpr std::uint64_t NOW = 1'790'000'000;

// A node whose clock reads NOW, with blocks dated NOW - 100, NOW - 50, NOW - 10.
struct TimedNode {
  TimedNode() {
    // The clock is set before the blocks are added, so that their dates near NOW are measured
    // against it and not against real time.
    node->set_clock_for_tests([] { return NOW; });
    for (std::uint64_t age : {100u, 50u, 10u}) node.extend({}, NOW - age);
  }
  NodeFixture node;
};

TEST(Acceptance, BlockTimestampsAreBoundByTheClockAndTheMedian) {
  TimedNode timed;
  auto& node = timed.node;
  const auto median = state::median_recent_timestamp(node.committed()).value();
  const std::string prefix = "block apply failed: block timestamp ";
  struct Case {
    std::uint64_t timestamp;
    std::string refusal;  // empty: stored
  };
  // Both bounds are inclusive: NOW + 120 and the median itself are stored, one second beyond
  // either is refused. The refused rows come first because their texts quote the median computed
  // above, which a stored block can shift.
  const std::vector<Case> cases = {
      {NOW + 121, prefix + std::to_string(NOW + 121) +
                      " is more than 120 s ahead of the local clock (" + std::to_string(NOW) + ")"},
      {1'000'000'000'000, prefix + "1000000000000 is more than 120 s ahead of the local clock (" +
                              std::to_string(NOW) + ")"},
      {0, prefix + "0 is below the median of recent blocks (" + std::to_string(median) + ")"},
      {median - 1, prefix + std::to_string(median - 1) + " is below the median of recent blocks (" +
                       std::to_string(median) + ")"},
      {NOW + 120, ""},
      {median, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timestamp);
    // Read again for each row, since a stored block moves the tip that the next one must extend.
    const state::ChainState before = node.committed();
    auto outcome = node.accept(next_block(before, test_key(0).address, {}, c.timestamp));
    if (c.refusal.empty()) {
      ASSERT_TRUE(outcome.ok()) << outcome.error();
      EXPECT_TRUE(outcome->stored());
    } else {
      ASSERT_FALSE(outcome.ok());
      EXPECT_EQ(outcome.error(), c.refusal);
      EXPECT_EQ(node.committed(), before);
    }
  }
}

TEST(Acceptance, BlockAheadOfTheClockPassesOnceTheClockCatchesUp) {
  TimedNode timed;
  auto& node = timed.node;
  auto early = next_block(node.committed(), test_key(0).address, {}, NOW + 300);
  ASSERT_FALSE(node.accept(early).ok());
  // At NOW the block is 300 s ahead and refused; at NOW + 180 it is 120 s ahead, the most allowed.
  // The earlier refusal must not be held against the block.
  node->set_clock_for_tests([] { return NOW + 180; });
  auto stored = node.accept(early);
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_TRUE(stored->stored());
}

TEST(Acceptance, TemplateNeverDatesBelowTheMedian) {
  TimedNode timed;
  auto& node = timed.node;
  const auto median = state::median_recent_timestamp(node.committed()).value();
  // With the clock at NOW the template takes the clock's time; with the clock 1000 s under the
  // median it takes the median, as the node would refuse an earlier date.
  for (std::uint64_t clock : {NOW, median - 1000}) {
    auto block = node.run(node->block_template(test_key(1).address, clock));
    ASSERT_TRUE(block.ok()) << block.error();
    EXPECT_EQ(block->header.timestamp, std::max(clock, median));
  }
}

TEST(Acceptance, BodyThatDoesNotGiveTheHeaderRootIsRefused) {
  NodeFixture node;
  // This payment gives key 1 the funds for its own transfer below; key 0 has then used number 0
  // and goes on with 1.
  node.extend({signed_transfer(test_key(0), 0, test_key(1).address, 5'000'000'000)});
  const state::ChainState before = node.committed();
  auto block = next_block(before, test_key(0).address,
                          {signed_transfer(test_key(0), 1, test_key(2).address, 1000),
                           signed_transfer(test_key(1), 0, test_key(2).address, 1000)});
  // Both transfers must be in the block, or the swap would reach past the end.
  ASSERT_EQ(block.txs.size(), 2u);
  auto reordered = block;
  // The transfers have different senders, so they apply in either order, and only the root in the
  // header ties the block to one of them.
  std::swap(reordered.txs[0], reordered.txs[1]);
  ASSERT_TRUE(state::ChainState(before).apply_block(reordered).ok());  // apply alone misses it
  auto refused = node.accept(reordered);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "block apply failed: block validation error: tx_root does not match its transactions");
  EXPECT_EQ(node.committed(), before);
  // The reordered body came under the same header, so refusing it must not bar the proper block
  // with that hash.
  EXPECT_TRUE(stored(node.accept(block)));
}

}  // namespace
}  // namespace rilo::node
