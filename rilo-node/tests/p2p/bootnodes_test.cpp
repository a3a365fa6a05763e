/*
 * Runs the bootnode connector over real loopback sockets, with the test playing the remote node.
 * The connector, the acceptors and the test body share the harness's io_context, so dialling moves
 * forward only while that context runs. Each test starts the connector, accepts its connections
 * and reads the Hello it sends; the harness stops the loops when it goes out of scope.
 */
#include "p2p/bootnodes.hpp"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "fake_peer_node.hpp"
#include "loopback.hpp"
#include "raw_peer.hpp"

namespace rilo::p2p {
namespace {

using namespace rilo::p2p::testing;
using std::chrono::milliseconds;
namespace asio = boost::asio;

constexpr std::uint64_t CHAIN_ID = 1;

// A port on 127.0.0.1 that nobody listens on right now.
unsigned short free_port(asio::io_context& io) {
  // Port 0 lets the system choose; the probe closes on return, which leaves the port without a
  // listener.
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();
}

struct BootnodeHarness {
  BootnodeHarness() : node(std::make_shared<FakePeerNode>(CHAIN_ID)) {
    fast_redial.redial_delay = milliseconds(100);
    // Reads the flag through this, so the harness must stay where it was built while the loops
    // run.
    fast_redial.keep_dialling = [this] { return dialling; };
  }

  // Accepts the next inbound connection on `acceptor` within the time bound.
  asio::awaitable<std::shared_ptr<RawPeer>> accept(tcp::acceptor& acceptor) {
    asio::steady_timer limit(io, std::chrono::seconds(5));
    // On timeout the cancelled accept completes with an error and the caller gets nullptr.
    // Cancelling the timer after a connection gives this handler an error, so it leaves the
    // acceptor alone.
    limit.async_wait([&](boost::system::error_code e) {
      if (!e) acceptor.cancel();
    });
    auto [error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    limit.cancel();
    if (error) co_return nullptr;
    auto peer = RawPeer::start(std::move(socket));
    peers.push_back(peer);
    co_return peer;
  }

  void run(std::function<asio::awaitable<void>()> body) {
    EXPECT_TRUE(run_body_bounded(io, std::move(body)));
  }

  ~BootnodeHarness() {
    // The flag falls before the connections close, or the loops would dial again. A stopped
    // context needs restart before it can run, and it ends up stopped within the five seconds only
    // if no work is left.
    dialling = false;
    for (auto& p : peers) p->close();
    node->gossip.close();
    io.restart();
    io.run_for(std::chrono::seconds(5));
    EXPECT_TRUE(io.stopped()) << "dialling loops still running";
  }

  BootnodeOptions fast_redial;
  bool dialling = true;

  // Declared before the peers because members are destroyed in reverse order, and the peers were
  // given sockets of this context.
  asio::io_context io;
  std::shared_ptr<FakePeerNode> node;
  std::vector<std::shared_ptr<RawPeer>> peers;
};

TEST(BootnodeConnector, DialsABootnodeThatComesUpLaterAndLabelsItAsConfigured) {
  BootnodeHarness h;
  const unsigned short port = free_port(h.io);
  const std::string address = "localhost:" + std::to_string(port);
  run_bootnode_connector(h.io.get_executor(), {address}, h.node, h.fast_redial);
  h.run([&]() -> asio::awaitable<void> {
    // Nobody listens yet: the attempts fail quietly and are repeated.
    asio::steady_timer wait(h.io, milliseconds(350));
    // With a redial delay of 100 ms this leaves time for about three retries.
    co_await wait.async_wait(asio::use_awaitable);
    EXPECT_TRUE(h.node->peers.empty());
    tcp::acceptor acceptor(h.io);
    acceptor.open(tcp::v4());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    acceptor.listen();
    auto peer = co_await h.accept(acceptor);
    // The plain gtest ASSERT macros use return, which a coroutine does not allow.
    CO_ASSERT_TRUE(peer);
    auto hello = co_await peer->expect<Hello>();
    CO_ASSERT_TRUE(hello);
    EXPECT_EQ(hello->chain_id, CHAIN_ID);
    EXPECT_EQ(h.node->peers, (std::set<std::string>{address}));
  });
}

TEST(BootnodeConnector, RedialsAfterThePeerClosesAndGreetsAgain) {
  BootnodeHarness h;
  tcp::acceptor acceptor(h.io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::string address = "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
  run_bootnode_connector(h.io.get_executor(), {address}, h.node, h.fast_redial);
  h.run([&]() -> asio::awaitable<void> {
    auto first = co_await h.accept(acceptor);
    CO_ASSERT_TRUE(first);
    CO_ASSERT_TRUE(co_await first->receives<Hello>());
    first->close();
    auto second = co_await h.accept(acceptor);
    CO_ASSERT_TRUE(second);
    CO_ASSERT_TRUE(co_await second->receives<Hello>());
    const std::vector<std::pair<std::string, bool>> events = {
        {address, true}, {address, false}, {address, true}};
    EXPECT_EQ(h.node->peer_events, events);
  });
}

TEST(BootnodeConnector, OneLoopPerEntryEvenForTheSameAddress) {
  BootnodeHarness h;
  tcp::acceptor acceptor(h.io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::string address = "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
  run_bootnode_connector(h.io.get_executor(), {address, address, "not an address"}, h.node,
                         h.fast_redial);
  h.run([&]() -> asio::awaitable<void> {
    // Neither connection is closed here, so the second comes from the other entry's loop and is
    // not a redial.
    auto a = co_await h.accept(acceptor);
    auto b = co_await h.accept(acceptor);
    CO_ASSERT_TRUE(a && b);
    EXPECT_TRUE(co_await a->receives<Hello>());
    EXPECT_TRUE(co_await b->receives<Hello>());
  });
}

}  // namespace
}  // namespace rilo::p2p
