/*
 * Lifts the soft descriptor limit in one function and, in the other, divides a given limit among
 * reserve, peers and RPC by plain arithmetic.
 */
#include "app/descriptor_budget.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace rilo::app {

namespace {
constexpr std::size_t MIN_RESERVE = 64;
}  // namespace

std::size_t raise_descriptor_limit() {
  rlimit limits{};
  if (getrlimit(RLIMIT_NOFILE, &limits) != 0) return 0;
  if (limits.rlim_cur < limits.rlim_max) {
    rlimit raised = limits;
    raised.rlim_cur = limits.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limits = raised;
  }
  if (limits.rlim_cur == RLIM_INFINITY) return static_cast<std::size_t>(-1) / 2;
  return static_cast<std::size_t>(limits.rlim_cur);
}

DescriptorBudget split_descriptors(std::size_t limit, std::size_t wanted_peers) {
  DescriptorBudget budget;
  budget.limit = limit;
  // The outer min keeps the subtraction below from wrapping when limit is under 64. With 1024 and
  // 50 wanted peers: reserve 256, peers 50, RPC 718.
  budget.reserve = std::min(limit, std::max(MIN_RESERVE, limit / 4));
  const std::size_t sockets = limit - budget.reserve;
  budget.peer_sockets = std::min(wanted_peers, sockets / 2);
  budget.rpc_connections = sockets - budget.peer_sockets;
  return budget;
}

}  // namespace rilo::app
