#include "node/search_interrupt.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "../support/test_node.hpp"
#include "node/miner.hpp"

namespace rilo::node {
namespace {

using Clock = SearchInterrupt::Clock;
using std::chrono::milliseconds;

TEST(SearchInterrupt, WhenACandidateGoesOutOfDate) {
  struct Case {
    const char* name;
    Clock::duration deadline_from_now;
    bool tip_moved;
    bool mempool_changed;
    bool stops;
  };
  const Case cases[] = {
      {"nothing happened", milliseconds(0), false, false, false},
      {"the tip moved", std::chrono::hours(1), true, false, true},
      {"mempool changed before the pace ran out", std::chrono::hours(1), false, true, false},
      {"mempool changed after the pace ran out", -milliseconds(1), false, true, true},
  };
  for (const auto& c : cases) {
    SearchInterrupt interrupt;
    interrupt.tip_changed();  // left over from before: begin forgets it
    interrupt.begin(Clock::now() + c.deadline_from_now);
    if (c.tip_moved) interrupt.tip_changed();
    if (c.mempool_changed) interrupt.mempool_changed();
    EXPECT_EQ(interrupt.poll(), c.stops) << c.name;
    EXPECT_EQ(interrupt.flag()->load(), c.stops) << c.name;
  }
}

// A change remembered before the pace ran out stops the search once it has.
TEST(SearchInterrupt, EarlyMempoolChangeStopsTheSearchAtThePace) {
  SearchInterrupt interrupt;
  interrupt.begin(Clock::now() + milliseconds(50));
  interrupt.mempool_changed();
  EXPECT_FALSE(interrupt.poll());
  std::this_thread::sleep_for(milliseconds(60));
  EXPECT_TRUE(interrupt.poll());
}

// A search that cannot succeed soon (a difficulty far above the chain's) ends within a bounded
// time of the interrupt, without a seal, on one search thread or several.
TEST(SearchInterrupt, RunningSearchIsAbandonedSoonAfterTheTipMoves) {
  testing::NodeFixture node;
  auto block = testing::next_block(node.committed(), node->miner_address());
  block.header.difficulty = std::uint64_t{1} << 50;
  block.header.nonce = 0;
  for (std::size_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SearchInterrupt interrupt;
    interrupt.begin(Clock::time_point::max());
    auto search = std::async(std::launch::async, [&] {
      return seal_block_unless_interrupted(block, interrupt, threads);
    });
    EXPECT_EQ(search.wait_for(milliseconds(100)), std::future_status::timeout);
    interrupt.tip_changed();
    ASSERT_EQ(search.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(search.get());
  }
}

}  // namespace
}  // namespace rilo::node
