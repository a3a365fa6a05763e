#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>

#include "node/node.hpp"

namespace rilo::app {

// Stops the node on SIGINT or SIGTERM: the chain lock is taken, which waits for a block write
// in progress (store writes are synchronous under it) and keeps the miner, peers and RPC from
// starting another; with it held, "stopped at height N" goes to standard output and the
// process exits with status 0. A second signal before that ends the process at once with
// 128 + the signal number (130 or 143).
void stop_on_signals(const boost::asio::any_io_executor& executor,
                     std::shared_ptr<node::Node> node);

}  // namespace rilo::app
