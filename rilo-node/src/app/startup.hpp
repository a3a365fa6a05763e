// The start-up sequence: builds the node from its settings and serves it.
//
// In order, each step only after the ones before succeeded: NodeShared (its key, the store,
// a genesis block for a fresh store started without bootnodes); the banner on stdout; the peer
// socket and the peer listener; the bootnode line and connector (with bootnodes); the miner
// loop (with --mine); the HTTP socket and the JSON-RPC server. The tasks are detached.
// A failure writes "{message}: {debug rendering of the cause}" to stderr and makes run_node
// return EXIT_FAILURE; otherwise it returns only if the HTTP server stops.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "options.hpp"
#include "runtime/runtime.hpp"

namespace rilo::node {

boost::asio::awaitable<int> run_node(NodeOptions options, runtime::Runtime& runtime);

}  // namespace rilo::node
