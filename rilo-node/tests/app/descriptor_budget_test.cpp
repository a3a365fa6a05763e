/*
 * Checks how a descriptor limit is divided into a reserve, peer sockets and RPC connections, and
 * that raising the process's soft limit brings it up to the hard one.
 */
#include "app/descriptor_budget.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <vector>

namespace rilo::app {
namespace {

TEST(DescriptorBudget, ReserveFirstThenPeersThenRpc) {
  struct Case {
    std::size_t limit;
    std::size_t wanted_peers;
    DescriptorBudget expected;
  };
  // In these rows the reserve is a quarter of the limit, but at least 64 and no more than the
  // limit itself: 100 keeps 64, and of the 36 left peers get 18.
  const std::vector<Case> cases = {
      {20000, 66, {20000, 5000, 66, 14934}},
      {1024, 66, {1024, 256, 66, 702}},
      // A small limit: peers get at most half of what the reserve leaves.
      {256, 200, {256, 64, 96, 96}},
      {100, 66, {100, 64, 18, 18}},
      {40, 66, {40, 40, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const auto got = split_descriptors(c.limit, c.wanted_peers);
    EXPECT_EQ(got.limit, c.expected.limit);
    EXPECT_EQ(got.reserve, c.expected.reserve);
    EXPECT_EQ(got.peer_sockets, c.expected.peer_sockets);
    EXPECT_EQ(got.rpc_connections, c.expected.rpc_connections);
    EXPECT_EQ(got.reserve + got.peer_sockets + got.rpc_connections, c.limit);
  }
}

TEST(DescriptorBudget, RaisesTheSoftLimitToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  const std::size_t now = raise_descriptor_limit();
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  EXPECT_GE(after.rlim_cur, before.rlim_cur);
  EXPECT_EQ(after.rlim_cur, after.rlim_max);
  // An infinite limit is no real count, so the returned number is compared only when finite.
  if (after.rlim_cur != RLIM_INFINITY) {
    EXPECT_EQ(now, after.rlim_cur);
  }
}

}  // namespace
}  // namespace rilo::app
