#pragma once

#include <boost/asio/awaitable.hpp>

#include "app/options.hpp"
#include "runtime/runtime.hpp"

namespace rilo::app {

// Builds the node and serves it, each step only after the ones before succeeded: the node
// (key, store, a genesis block for a fresh store started without bootnodes), the banner, the
// peer listener, the bootnode connector, the miner loop (with --mine), the JSON-RPC server.
// A failure writes "{message}: {debug rendering of the cause}" to stderr and gives
// EXIT_FAILURE; otherwise it returns only if the HTTP server stops.
boost::asio::awaitable<int> run_node(NodeOptions options, runtime::Runtime& runtime);

}  // namespace rilo::app
