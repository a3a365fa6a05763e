// One connection between a FakePeerNode (running handle_peer_stream) and a RawPeer, on one
// io_context driven by the test thread. run() executes a test coroutine with a time bound
// and then winds everything down (peer closed, gossip closed) so no task outlives the test.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "fake_peer_node.hpp"
#include "loopback.hpp"
#include "p2p/connection.hpp"
#include "raw_peer.hpp"

namespace rilo::p2p::testing {

inline constexpr std::uint64_t TEST_CHAIN_ID = 1;
inline const std::string TEST_LABEL = "peer-under-test";

struct ConnectionHarness {
  explicit ConnectionHarness(std::uint64_t stored_blocks = 0,
                             std::uint64_t chain_id = TEST_CHAIN_ID)
      : node(std::make_shared<FakePeerNode>(chain_id)) {
    node->fill_chain(stored_blocks);
  }

  // Starts the connection; items sent on the gossip channel from now on reach its writer.
  void connect() {
    auto pair = connected_pair(io);
    boost::asio::co_spawn(
        io,
        handle_peer_stream(std::move(pair.b), TEST_LABEL, node, node->subscribe_gossip(), guard),
        [this](std::exception_ptr) { connection_returned = true; });
    peer = RawPeer::start(std::move(pair.a));
  }

  void run(std::function<boost::asio::awaitable<void>()> body,
           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (!peer) connect();
    EXPECT_TRUE(run_body_bounded(io, std::move(body), limit)) << "the test did not finish in time";
    peer->close();
    node->gossip.close();
    io.restart();
    io.run_for(std::chrono::seconds(5));
    EXPECT_TRUE(io.stopped()) << "tasks still running after the connection was closed";
  }

  boost::asio::io_context io;
  std::shared_ptr<FakePeerNode> node;
  std::shared_ptr<RawPeer> peer;
  ConnectionGuard guard;  // set before connect() to hold the connection to other limits
  bool connection_returned = false;
};

}  // namespace rilo::p2p::testing
