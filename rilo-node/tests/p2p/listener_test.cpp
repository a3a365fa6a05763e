#include "p2p/listener.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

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

// A listener on 127.0.0.1 with a FakePeerNode, all on one io_context run by the test thread.
struct ListenerHarness {
  explicit ListenerHarness(ListenerOptions options = {})
      : node(std::make_shared<FakePeerNode>(CHAIN_ID)),
        acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    node->fill_chain(3);
    asio::co_spawn(io, run_p2p_listener(acceptor, node, std::move(options)), asio::detached);
  }

  std::shared_ptr<RawPeer> dial() {
    tcp::socket s(io);
    s.connect(acceptor.local_endpoint());
    return RawPeer::start(std::move(s));
  }

  void run(std::function<asio::awaitable<void>()> body) {
    EXPECT_TRUE(run_body_bounded(io, std::move(body)));
  }

  ~ListenerHarness() {
    acceptor.close();
    for (auto& p : peers) p->close();
    node->gossip.close();
    io.restart();
    io.run_for(std::chrono::seconds(5));
    EXPECT_TRUE(io.stopped()) << "tasks still running after everything was closed";
  }

  asio::io_context io;
  std::shared_ptr<FakePeerNode> node;
  tcp::acceptor acceptor;
  std::vector<std::shared_ptr<RawPeer>> peers;
};

TEST(PeerListener, LabelsInboundPeersByTheirRemoteAddress) {
  ListenerHarness h;
  auto peer = h.peers.emplace_back(h.dial());
  const std::string label = peer_label_of(peer->socket().local_endpoint());
  EXPECT_EQ(label.rfind("127.0.0.1:", 0), 0u) << label;
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await peer->receives<Hello>());
    EXPECT_EQ(h.node->peers, (std::set<std::string>{label}));
  });
}

TEST(PeerLabel, UsualSocketAddressText) {
  EXPECT_EQ(peer_label_of(tcp::endpoint(asio::ip::make_address("10.1.2.3"), 19401)),
            "10.1.2.3:19401");
  EXPECT_EQ(peer_label_of(tcp::endpoint(asio::ip::make_address("::1"), 5)), "[::1]:5");
}

// Garbage, refused lengths, a frame that never completes and malformed JSON on some
// connections leave another connection fully served.
TEST(PeerListener, BadInputOnOneConnectionDoesNotDisturbAnother) {
  ListenerHarness h;
  const auto huge = encode_frame_length(MAX_FRAME_LEN);
  const std::vector<std::string> bad_inputs = {
      std::string("\xff\xff\xff\xff garbage", 13),
      std::string(4, '\0'),
      std::string(huge.begin(), huge.end()) + "{\"kind\":",  // announces 16 MiB, sends 8 bytes
      std::string("\0\0\0\x05{{{{{", 9),
  };
  std::vector<std::shared_ptr<RawPeer>> bad;
  for (std::size_t i = 0; i < bad_inputs.size(); ++i) bad.push_back(h.peers.emplace_back(h.dial()));
  auto good = h.peers.emplace_back(h.dial());
  h.run([&]() -> asio::awaitable<void> {
    for (std::size_t i = 0; i < bad.size(); ++i) {
      CO_ASSERT_TRUE(co_await bad[i]->receives<Hello>());
      co_await bad[i]->send_bytes(bad_inputs[i]);
    }
    CO_ASSERT_TRUE(co_await good->receives<Hello>());
    co_await good->send(get_blocks_message(0));
    auto answer = co_await good->expect<Blocks>();
    CO_ASSERT_TRUE(answer);
    EXPECT_EQ(answer->blocks.size(), 3u);
    EXPECT_TRUE(co_await bad[0]->closed_within());
    EXPECT_TRUE(co_await bad[1]->closed_within());
    // The unfinished frame keeps its connection open; the malformed one is skipped.
    co_await bad[3]->send(get_blocks_message(2));
    auto after_skip = co_await bad[3]->expect<Blocks>();
    CO_ASSERT_TRUE(after_skip);
    EXPECT_EQ(after_skip->blocks.size(), 1u);
  });
}

// Lowest free descriptor number: with the soft limit set to it, every new descriptor fails.
int lowest_free_descriptor() {
  const int fd = ::dup(0);
  ::close(fd);
  return fd;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

TEST(PeerListener, PausesAfterAcceptFailuresSuchAsRunningOutOfDescriptors) {
  // The sanitizer runtimes need descriptors of their own and misreport once they run out.
  if (SANITIZED) GTEST_SKIP() << "runs in the plain build only";
  int failures = 0;
  ListenerOptions options;
  options.on_accept_error = [&](const boost::system::error_code&) { ++failures; };
  ListenerHarness h(options);
  // Let the listener reach its first accept, and create the timer service it will pause
  // with, while descriptors are still available.
  asio::steady_timer warm_up(h.io, milliseconds(1));
  warm_up.async_wait([](boost::system::error_code) {});
  h.io.run_for(milliseconds(50));
  // The connection waits in the backlog while the listener cannot take it.
  tcp::socket client(h.io);
  client.connect(h.acceptor.local_endpoint());

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free_descriptor());
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  h.io.restart();
  h.io.run_for(milliseconds(550));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_GE(failures, 1);
  EXPECT_LE(failures, 7) << "the listener must pause between failed accepts";
  auto peer = h.peers.emplace_back(RawPeer::start(std::move(client)));
  h.run([&]() -> asio::awaitable<void> { EXPECT_TRUE(co_await peer->receives<Hello>()); });
}

}  // namespace
}  // namespace rilo::p2p
