/*
 * Checks the node's event lines and the sync figures reported to an operator. Log output is
 * captured through a replaceable sink, and SyncStatus is given explicit time points, so neither
 * test waits or depends on how fast it runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/node_log.hpp"
#include "node/sync_status.hpp"

namespace {

using namespace rilo;
using std::chrono::seconds;

TEST(EventLog, LinesCarryUtcTimeAndPrefixAndQuietDropsThem) {
  EXPECT_EQ(node::format_event_line(0, "x"), "1970-01-01T00:00:00Z rilo-node: x\n");
  EXPECT_EQ(node::format_event_line(1798643045, "peer a connected (height 3)"),
            "2026-12-30T15:04:05Z rilo-node: peer a connected (height 3)\n");
  std::vector<std::string> lines;
  node::set_event_log_sink([&](std::string_view line) { lines.emplace_back(line); });
  node::log_event("one");
  node::set_event_log_quiet(true);
  node::log_event("two");
  node::set_event_log_quiet(false);
  // The sink refers to the local vector, so it has to be removed before the test returns.
  node::set_event_log_sink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" rilo-node: one\n"), std::string::npos);
}

TEST(SyncStatus, BestPeerHeightRateWindowAndLineThrottle) {
  node::SyncStatus sync;
  const auto t0 = node::SyncStatus::Clock::now();
  EXPECT_EQ(sync.best_peer_height(), 0u);
  sync.peer_height("a", 10);
  sync.peer_height("b", 30);
  sync.peer_height("b", 20);  // lower heights change nothing
  EXPECT_EQ(sync.best_peer_height(), 30u);
  sync.peer_gone("b");
  EXPECT_EQ(sync.best_peer_height(), 10u);

  sync.blocks_stored(64, t0);
  sync.blocks_stored(1, t0 + seconds(9));
  // Blocks 10 seconds old still count: 64 + 1 over a 10-second window is 6.5 per second, or 65
  // tenths.
  EXPECT_EQ(sync.blocks_per_second_tenths(t0 + seconds(10)), 65u);
  EXPECT_EQ(sync.blocks_per_second_tenths(t0 + seconds(11)), 1u);  // the 64 left the window
  EXPECT_EQ(sync.blocks_per_second_tenths(t0 + seconds(30)), 0u);
  EXPECT_EQ(node::format_tenths(65), "6.5");
  EXPECT_EQ(node::format_tenths(0), "0.0");
  EXPECT_EQ(node::format_tenths(1280), "128.0");

  EXPECT_TRUE(sync.progress_line_due(t0));
  EXPECT_FALSE(sync.progress_line_due(t0 + seconds(4)));
  // Five seconds after the last line granted; the refusal at four seconds did not restart the
  // wait.
  EXPECT_TRUE(sync.progress_line_due(t0 + seconds(5)));
}

}  // namespace
