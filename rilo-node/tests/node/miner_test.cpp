#include "node/miner.hpp"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <future>
#include <sstream>

#include "../support/test_node.hpp"
#include "rilo/pow/target.hpp"
#include "runtime/task.hpp"

namespace rilo::node {
namespace {

namespace asio = boost::asio;
using testing::NodeFixture;
using testing::signed_transfer;
using testing::test_key;

TEST(Miner, MinedBlockIsStoredAnnouncedAndTakesTheMempool) {
  NodeFixture node;
  auto rx = node->gossip().subscribe();
  auto tx = signed_transfer(test_key(0), 0, test_key(1).address, 5000);
  ASSERT_TRUE(node.submit(tx, false).ok());

  auto mined = node.run(node->mine_and_accept_block(node.rt.blocking_executor()));
  ASSERT_TRUE(mined.ok()) << mined.error();
  EXPECT_EQ(mined->header.height, 1u);
  EXPECT_EQ(mined->txs, std::vector<wire::SignedTransaction>{tx});
  EXPECT_EQ(node.committed().tip_hash, mined->hash);
  EXPECT_TRUE(node.pending().empty());

  auto announced = node.run(rx.recv());
  ASSERT_TRUE(announced.ok());
  ASSERT_TRUE(std::holds_alternative<state::Block>(announced->payload));
  EXPECT_EQ(std::get<state::Block>(announced->payload), mined.value());
  EXPECT_EQ(announced->origin, OWN_ORIGIN);
}

TEST(Miner, SealFindsTheFirstQualifyingNonce) {
  NodeFixture node;
  auto block = testing::next_block(node.committed(), node->miner_address());
  for (std::uint64_t n = 0; n < block.header.nonce; ++n) {
    auto header = block.header;
    header.nonce = n;
    EXPECT_FALSE(rilo::pow::hash_meets_difficulty(header.pow_hash(), header.difficulty)) << n;
  }
  EXPECT_TRUE(rilo::pow::hash_meets_difficulty(block.header.pow_hash(), block.header.difficulty));
  EXPECT_EQ(block.hash, block.header.block_hash_hex());
  EXPECT_EQ(block.pow_hash, block.header.pow_hash_hex());
}

TEST(Miner, SearchThreadsSealTheBlockOneThreadWould) {
  NodeFixture node;
  auto candidate = testing::next_block(node.committed(), node->miner_address());
  candidate.header.nonce = 0;
  candidate.header.difficulty = 300;  // several chunks of nonces before the first find
  std::optional<state::Block> one_thread;
  for (std::size_t threads : {1, 2, 4}) {
    auto block = candidate;
    SearchInterrupt interrupt;
    interrupt.begin(SearchInterrupt::Clock::time_point::max());
    ASSERT_TRUE(seal_block_unless_interrupted(block, interrupt, threads)) << threads;
    if (!one_thread) one_thread = block;
    EXPECT_EQ(block, *one_thread) << threads;
  }
}

TEST(Miner, NodeMinesWithItsSearchThreads) {
  NodeFixture node(true, std::nullopt, testing::TEST_CHAIN_ID, 1, {}, 3);
  EXPECT_EQ(node->miner_threads(), 3u);
  auto mined = node.run(node->mine_and_accept_block(node.rt.blocking_executor()));
  ASSERT_TRUE(mined.ok()) << mined.error();
  EXPECT_EQ(node.committed().tip_hash, mined->hash);
}

// Runs one miner cycle whose first search waits until a rival block at the same height was
// accepted, and returns its output and warning lines.
asio::awaitable<std::pair<std::string, std::string>> overtaken_cycle(std::shared_ptr<Node> shared,
                                                                     asio::any_io_executor gate,
                                                                     std::promise<void>& open) {
  std::ostringstream out, err;
  auto chain = co_await shared->locks_for_tests().chain();
  auto ex = co_await asio::this_coro::executor;
  std::atomic<bool> done{false};
  runtime::spawn_detached(
      ex,
      [](std::shared_ptr<Node> s, asio::any_io_executor g, std::ostringstream& o,
         std::ostringstream& e, std::atomic<bool>& d) -> asio::awaitable<void> {
        co_await run_miner_cycles(s, {std::chrono::milliseconds(1), std::chrono::milliseconds(1)},
                                  g, {o, e}, 1);
        d = true;
      }(shared, gate, out, err, done));
  // The miner has copied the mempool and waits for the chain to build its candidate.
  while (shared->locks_for_tests().chain_waiting() == 0)
    co_await runtime::sleep_for(std::chrono::milliseconds(1));
  const state::ChainState base = chain->store.state();
  chain.release();
  // Queued behind the miner: its candidate is built on the old tip before this block lands.
  auto rival = testing::next_block(base, test_key(1).address);
  auto stored = co_await shared->accept_block(rival);
  EXPECT_TRUE(stored.ok() && stored->stored());
  open.set_value();
  while (!done.load()) co_await runtime::sleep_for(std::chrono::milliseconds(1));
  co_return std::make_pair(out.str(), err.str());
}

// The rival moved the tip before the search began: the search is given up and the cycle mines
// on the new tip instead of producing a stale block.
TEST(Miner, SearchOvertakenByANewTipIsRebuiltOnIt) {
  NodeFixture node;
  auto rx = node->gossip().subscribe();
  asio::thread_pool gate(1);
  std::promise<void> open;
  auto opened = open.get_future();
  asio::post(gate, [&opened] { opened.wait(); });  // the search queues behind this
  auto [out, err] = node.run(overtaken_cycle(node.ptr(), gate.get_executor(), open));
  EXPECT_EQ(err, "");
  EXPECT_EQ(out.rfind("[miner] mined block height=2 ", 0), 0u) << out;
  EXPECT_EQ(node.committed().height, 2u);
  // The rival and then the mined block were announced, nothing else.
  auto rival = node.run(rx.recv());
  ASSERT_TRUE(rival.ok());
  EXPECT_EQ(std::get<state::Block>(rival->payload).header.height, 1u);
  auto mined = node.run(rx.recv());
  ASSERT_TRUE(mined.ok());
  EXPECT_EQ(std::get<state::Block>(mined->payload).hash, node.committed().tip_hash);
  gate.join();
}

// The first-sync wait of a mining node with bootnodes ends at once on a store with blocks or
// after a finished sync round, and otherwise at its limit.
TEST(Miner, FirstSyncWaitEndsOnABlockOnASyncRoundOrAtItsLimit) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    bool genesis;
    bool round_finished;
    milliseconds limit;
    bool returns_early;
  };
  const Case cases[] = {
      {"store has a block", true, false, milliseconds(20000), true},
      {"sync round finished", false, true, milliseconds(20000), true},
      {"nobody answered", false, false, milliseconds(300), false},
  };
  for (const auto& c : cases) {
    NodeFixture node(c.genesis);
    if (c.round_finished) node->note_sync_round_finished();
    const auto start = std::chrono::steady_clock::now();
    node.run(node->wait_for_first_sync(c.limit));
    const auto waited = std::chrono::steady_clock::now() - start;
    if (c.returns_early) {
      EXPECT_LT(waited, std::chrono::seconds(5)) << c.name;
    } else {
      EXPECT_GE(waited, c.limit) << c.name;
    }
  }
}

TEST(Miner, InvalidMinerAddressIsRefusedByAcceptance) {
  NodeFixture node(false, std::string("rilo1bogus"));
  std::ostringstream out, err;
  node.run(run_miner_cycles(node.ptr(),
                            {std::chrono::milliseconds(1), std::chrono::milliseconds(1)},
                            node.rt.blocking_executor(), {out, err}, 1));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "[miner] warning: block apply failed: block validation error: invalid miner rilo1 "
            "address\n");
}

// While the store cannot write, failed cycles say so once and wait longer each time; once it
// writes again the loop goes on from the same tip.
TEST(Miner, AStoreThatCannotWriteIsReportedOnceAndRetriedLessOften) {
  using std::chrono::milliseconds;
  NodeFixture node;
  const auto before = node.committed();
  node.fail_store_writes_with("IO error: No space left on device");
  std::ostringstream out, err;
  const MinerSchedule schedule{milliseconds(1), milliseconds(20), milliseconds(80)};
  const auto start = std::chrono::steady_clock::now();
  node.run(run_miner_cycles(node.ptr(), schedule, node.rt.blocking_executor(), {out, err}, 4));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(20 + 40 + 80 + 80));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "[miner] warning: IO error: No space left on device\n");
  EXPECT_EQ(node.committed(), before);
  EXPECT_TRUE(node.run(node->store_writes_failing()));

  node.fail_store_writes_with(std::nullopt);
  node.run(run_miner_cycles(node.ptr(), schedule, node.rt.blocking_executor(), {out, err}, 1));
  EXPECT_EQ(out.str().rfind("[miner] mined block height=1 ", 0), 0u) << out.str();
  EXPECT_EQ(node.committed().height, before.height + 1);
  EXPECT_FALSE(node.run(node->store_writes_failing()));
}

TEST(Miner, StoreRetryWaitsDoubleUpToTheirCap) {
  using std::chrono::seconds;
  const MinerSchedule schedule{seconds(1), seconds(2), seconds(32)};
  std::optional<std::chrono::steady_clock::duration> wait;
  std::vector<std::chrono::steady_clock::duration> waits;
  for (int i = 0; i < 7; ++i) waits.push_back(*(wait = store_retry_after(schedule, wait)));
  EXPECT_EQ(waits, (std::vector<std::chrono::steady_clock::duration>{
                       seconds(2), seconds(4), seconds(8), seconds(16), seconds(32), seconds(32),
                       seconds(32)}));
  EXPECT_EQ(store_retry_after({seconds(1), seconds(60), seconds(32)}, std::nullopt), seconds(32));
}

TEST(Miner, LoopLogsEachBlockAndKeepsThePace) {
  NodeFixture node(false);  // the first cycle mines this node's first block, at height 0
  std::ostringstream out, err;
  const auto pace = std::chrono::milliseconds(150);
  const auto start = std::chrono::steady_clock::now();
  node.run(run_miner_cycles(node.ptr(), {pace, std::chrono::milliseconds(1)},
                            node.rt.blocking_executor(), {out, err}, 3));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 3 * pace);  // three cycles, each waiting for its tick
  EXPECT_EQ(err.str(), "");

  const auto tip = node.committed();
  EXPECT_EQ(tip.height, 2u);
  std::istringstream lines(out.str());
  std::string line, last;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.rfind("[miner] mined block height=" + std::to_string(count) + " tip=\"", 0), 0u)
        << line;
    last = line;
    ++count;
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(last,
            "[miner] mined block height=2 tip=\"" + tip.tip_hash + "\" burned=\"0\" mempool=0");
}

TEST(Miner, PaceSchedule) {
  using namespace std::chrono_literals;
  const std::chrono::steady_clock::time_point t0{};
  const auto pace = std::chrono::steady_clock::duration(20s);
  // A 3-second cycle waits for the next tick, 20 s after the previous one.
  auto fast = pace_after_success(t0, pace, t0 + 3s);
  EXPECT_TRUE(fast.sleep);
  EXPECT_EQ(fast.next_tick, t0 + 20s);
  // A 30-second cycle starts the next one at once and restarts the schedule from now.
  auto slow = pace_after_success(t0, pace, t0 + 30s);
  EXPECT_FALSE(slow.sleep);
  EXPECT_EQ(slow.next_tick, t0 + 30s);
  EXPECT_EQ(miner_pace(0), 1s);
  EXPECT_EQ(miner_pace(1), 1s);
  EXPECT_EQ(miner_pace(20), 20s);
}

}  // namespace
}  // namespace rilo::node
