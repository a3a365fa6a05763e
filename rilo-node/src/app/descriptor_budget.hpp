#pragma once

#include <cstddef>

namespace rilo::app {

// How the process's file descriptors are shared out: peer sockets and RPC connections each
// get a cap, so neither can starve the other, and a reserve is left for the store, the
// listening sockets and whatever else the process opens.
struct DescriptorBudget {
  std::size_t limit = 0;            // descriptors the process may hold
  std::size_t reserve = 0;          // kept free of sockets
  std::size_t peer_sockets = 0;     // inbound and outbound peer connections together
  std::size_t rpc_connections = 0;  // open JSON-RPC connections
};

// Raises the soft RLIMIT_NOFILE to the hard limit (as far as the system allows) and returns
// the soft limit in force afterwards. Nothing changes when raising fails.
std::size_t raise_descriptor_limit();

// Splits `limit`: the reserve (a quarter, at least 64) first, then up to `wanted_peers` peer
// sockets but at most half of what is left, then the rest for RPC.
DescriptorBudget split_descriptors(std::size_t limit, std::size_t wanted_peers);

}  // namespace rilo::app
