// Peers held to their limits: deadlines on frames, the frame byte budget, the inbound caps,
// misbehaviour scores with temporary bans and the bootnodes' back-off. All on loopback with
// short settings, every wait bounded.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "connection_harness.hpp"
#include "fake_peer_node.hpp"
#include "loopback.hpp"
#include "p2p/bootnodes.hpp"
#include "p2p/frame.hpp"
#include "p2p/listener.hpp"
#include "p2p/peer_guards.hpp"
#include "p2p/refusal_penalty.hpp"
#include "raw_peer.hpp"
#include "runtime/task.hpp"

namespace rilo::p2p {
namespace {

using namespace rilo::p2p::testing;
using std::chrono::milliseconds;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// Limits short enough for tests; each test changes what it looks at.
PeerLimits quick_limits() {
  PeerLimits limits;
  limits.first_frame_deadline = milliseconds(300);
  limits.idle_limit = milliseconds(400);
  limits.hello_repeat = std::chrono::minutes(10);
  limits.payload_base_deadline = milliseconds(300);
  limits.payload_min_rate = 1024 * 1024;
  limits.ban_time = milliseconds(400);
  return limits;
}

std::string length_bytes(std::uint32_t length) {
  const auto header = encode_frame_length(length);
  return std::string(header.begin(), header.end());
}

TEST(PayloadDeadline, GrowsWithTheAnnouncedLength) {
  PeerLimits limits;
  EXPECT_EQ(payload_deadline(limits, 1), std::chrono::seconds(10));
  EXPECT_EQ(payload_deadline(limits, 64 * 1024), std::chrono::seconds(11));
  EXPECT_EQ(payload_deadline(limits, MAX_FRAME_LEN), std::chrono::seconds(10 + 256));
}

TEST(WriteDeadline, GrowsWithThePayloadLength) {
  PeerLimits limits;
  EXPECT_EQ(write_deadline(limits, 1), std::chrono::seconds(10));
  EXPECT_EQ(write_deadline(limits, 64 * 1024), std::chrono::seconds(11));
  EXPECT_EQ(write_deadline(limits, MAX_FRAME_LEN), std::chrono::seconds(10 + 256));
  limits.write_base_deadline = milliseconds(200);
  limits.write_min_rate = 0;  // counts as one byte a second, never a division by zero
  EXPECT_EQ(write_deadline(limits, 3), milliseconds(3200));
}

TEST(FrameBudget, ReservationsHoldBytesUntilTheyEnd) {
  FrameBudget budget(100);
  auto a = budget.try_reserve(60);
  ASSERT_TRUE(a);
  EXPECT_FALSE(budget.try_reserve(41));
  EXPECT_EQ(budget.in_use(), 60u);
  {
    auto b = budget.try_reserve(40);
    ASSERT_TRUE(b);
    EXPECT_EQ(budget.in_use(), 100u);
    auto moved = std::move(*b);
    b.reset();
    EXPECT_EQ(budget.in_use(), 100u) << "a moved reservation still holds its bytes";
  }
  EXPECT_EQ(budget.in_use(), 60u);
  a.reset();
  EXPECT_EQ(budget.in_use(), 0u);
  EXPECT_FALSE(budget.try_reserve(101));
}

// A frame whose payload does not fit waits for room until its payload deadline, then ends the
// reading; room that comes in time lets it through.
TEST(ReadFrame, WaitsForRoomInTheBudgetUntilThePayloadDeadline) {
  asio::io_context io;
  PeerLimits limits = quick_limits();
  FrameBudget budget(8);
  auto taken = budget.try_reserve(8);
  FrameReadRules rules{.limits = &limits, .budget = &budget};
  const std::string frame = length_bytes(5) + "hello";

  auto full = connected_pair(io);
  asio::write(full.a, asio::buffer(frame));
  auto refused = run_bounded(io, read_frame(full.b, rules));
  ASSERT_TRUE(refused);
  ASSERT_FALSE(refused->ok());
  EXPECT_EQ(refused->error(), FrameEnd::over_budget);

  auto freed = connected_pair(io);
  asio::write(freed.a, asio::buffer(frame));
  asio::steady_timer release(io, milliseconds(100));
  release.async_wait([&](boost::system::error_code) { taken.reset(); });
  auto passed = run_bounded(io, read_frame(freed.b, rules));
  ASSERT_TRUE(passed);
  ASSERT_TRUE(passed->ok());
  EXPECT_EQ(passed->value(), "hello");
  EXPECT_EQ(budget.in_use(), 0u);
}

TEST(ReadFrame, DeadlinesEndTheRead) {
  struct Case {
    const char* what;
    std::string sent;
    bool whole_frame_deadline;  // else only the length deadline
  };
  const std::vector<Case> cases = {
      {"nothing at all", "", false},
      {"half a length", std::string("\0\0", 2), false},
      {"a length, then a stall", length_bytes(1000) + "{", false},
      {"most of a first frame", length_bytes(3) + "{}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asio::io_context io;
    auto pair = connected_pair(io);
    if (!c.sent.empty()) asio::write(pair.a, asio::buffer(c.sent));
    PeerLimits limits = quick_limits();
    FrameReadRules rules{.limits = &limits};
    const auto by = Clock::now() + milliseconds(200);
    (c.whole_frame_deadline ? rules.frame_by : rules.length_by) = by;
    auto result = run_bounded(io, read_frame(pair.b, rules), milliseconds(3000));
    ASSERT_TRUE(result) << "the read outlived its deadline";
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error(), FrameEnd::timed_out);
  }
}

// A frame read in time disarms its deadlines: they do not cut the stream later.
TEST(ReadFrame, AFrameWithinItsDeadlinesLeavesTheStreamAlone) {
  asio::io_context io;
  auto pair = connected_pair(io);
  PeerLimits limits = quick_limits();
  FrameBudget budget(1 << 20);
  FrameReadRules rules{.length_by = Clock::now() + milliseconds(200),
                       .frame_by = Clock::now() + milliseconds(200),
                       .limits = &limits,
                       .budget = &budget};
  asio::write(pair.a, asio::buffer(length_bytes(2) + "{}"));
  auto result = run_bounded(io, read_frame(pair.b, rules));
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->ok());
  EXPECT_EQ(result->value(), "{}");
  EXPECT_EQ(budget.in_use(), 0u);
  asio::steady_timer past(io, milliseconds(400));
  past.async_wait([&](boost::system::error_code) {
    asio::write(pair.a, asio::buffer(length_bytes(2) + "[]"));
  });
  auto later = run_bounded(io, read_frame(pair.b));
  ASSERT_TRUE(later);
  ASSERT_TRUE(later->ok());
  EXPECT_EQ(later->value(), "[]");
}

// Drains `socket` on its io_context until the stream ends; the bytes read.
asio::awaitable<std::size_t> drain(tcp::socket& socket) {
  std::vector<char> piece(64 * 1024);
  std::size_t total = 0;
  for (;;) {
    auto [error, n] =
        co_await socket.async_read_some(asio::buffer(piece), asio::as_tuple(asio::use_awaitable));
    total += n;
    if (error) co_return total;
  }
}

// A frame the reader does not take in time fails at its deadline, and cancels the socket's
// other operations; one the reader drains is written in full within the same deadline.
TEST(WriteFrame, AFrameNotTakenInTimeFailsAtItsDeadline) {
  const std::string payload(4 << 20, 'x');
  for (const bool reader_drains : {false, true}) {
    SCOPED_TRACE(reader_drains ? "the reader drains" : "the reader stalls");
    asio::io_context io;
    // Tiny buffers stall a writer at once, but slow a drained stream to a crawl.
    auto pair = reader_drains ? connected_pair(io) : stalling_pair(io);
    if (reader_drains) asio::co_spawn(io, drain(pair.b), asio::detached);
    const auto by = Clock::now() + milliseconds(reader_drains ? 5000 : 200);
    auto error = run_bounded(io, write_frame(pair.a, payload, by), milliseconds(8000));
    ASSERT_TRUE(error) << "the write outlived its deadline";
    if (reader_drains) {
      EXPECT_FALSE(*error) << error->message();
    } else {
      EXPECT_EQ(*error, asio::error::timed_out);
    }
  }
}

// A connection held to short limits.
struct GuardedConnection : ConnectionHarness {
  explicit GuardedConnection(const PeerLimits& limits) {
    guard = ConnectionGuard{make_peer_guards(limits), "10.0.0.1"};
  }
};

TEST(PeerConnection, SilentOrStalledPeersAreClosedAtTheirDeadlines) {
  struct Case {
    const char* what;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"sends nothing", ""},
      {"sends a length, then stalls", length_bytes(500) + "{\"kind\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedConnection h(quick_limits());
    h.run([&]() -> asio::awaitable<void> {
      CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
      if (!c.sent.empty()) co_await h.peer->send_bytes(c.sent);
      EXPECT_TRUE(co_await h.peer->closed_within(milliseconds(3000)));
    });
    EXPECT_TRUE(h.connection_returned);
  }
}

// After the first frame, frames that keep coming keep the link open; a quiet spell past the
// idle limit closes it.
TEST(PeerConnection, APeerQuietPastTheIdleLimitIsClosed) {
  PeerLimits limits = quick_limits();
  limits.first_frame_deadline = std::chrono::seconds(10);
  GuardedConnection h(limits);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    for (int i = 0; i < 4; ++i) {
      co_await h.peer->send(get_blocks_message(100));
      co_await runtime::sleep_for(milliseconds(150));
    }
    EXPECT_FALSE(h.node->peers.empty()) << "closed although frames kept coming";
    EXPECT_TRUE(co_await h.peer->closed_within(milliseconds(3000)));
  });
  EXPECT_TRUE(h.node->peers.empty());
}

TEST(PeerConnection, RepeatsItsGreetingWithTheCurrentTip) {
  PeerLimits limits = quick_limits();
  limits.first_frame_deadline = std::chrono::seconds(10);
  limits.hello_repeat = milliseconds(150);
  GuardedConnection h(limits);
  h.node->fill_chain(2);
  h.run([&]() -> asio::awaitable<void> {
    auto first = co_await h.peer->expect<Hello>();
    CO_ASSERT_TRUE(first);
    EXPECT_EQ(first->height, 1u);
    h.node->tip.height = 7;  // what the next greeting must carry
    auto again = co_await h.peer->expect<Hello>(milliseconds(2000));
    CO_ASSERT_TRUE(again);
    EXPECT_EQ(again->height, 7u);
    EXPECT_EQ(again->chain_id, TEST_CHAIN_ID);
  });
}

// A peer that greets, asks for blocks and then reads nothing: the "Blocks" answer stalls in the
// socket buffers. At the write deadline the connection is closed and the peer counts as gone;
// with the default base deadline (10 s) it is still open meanwhile.
TEST(PeerConnection, APeerThatStopsReadingIsClosedAtTheWriteDeadline) {
  struct Case {
    const char* what;
    milliseconds write_base_deadline;
    bool closed;
  };
  const std::vector<Case> cases = {
      {"short write deadline", milliseconds(200), true},
      {"default write deadline", PeerLimits{}.write_base_deadline, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeerLimits limits = quick_limits();
    limits.first_frame_deadline = std::chrono::seconds(10);
    limits.idle_limit = std::chrono::seconds(10);
    limits.write_base_deadline = c.write_base_deadline;
    limits.write_min_rate = 1 << 20;  // the answer (about 64 KiB) adds little to either
    asio::io_context io;
    auto node = std::make_shared<FakePeerNode>(TEST_CHAIN_ID);
    node->fill_chain(MAX_BLOCKS_PER_ANSWER);
    auto pair = stalling_pair(io);
    bool returned = false;
    asio::co_spawn(io,
                   handle_peer_stream(std::move(pair.b), TEST_LABEL, node, node->subscribe_gossip(),
                                      ConnectionGuard{make_peer_guards(limits), "10.0.0.1"}),
                   [&](std::exception_ptr) { returned = true; });
    std::string requests = write_message(hello_message(TEST_CHAIN_ID, 0, std::string(64, '0')));
    requests = length_bytes(static_cast<std::uint32_t>(requests.size())) + requests;
    for (int i = 0; i < 4; ++i) {
      const std::string ask = write_message(get_blocks_message(0));
      requests += length_bytes(static_cast<std::uint32_t>(ask.size())) + ask;
    }
    asio::write(pair.a, asio::buffer(requests));

    const auto until = Clock::now() + milliseconds(c.closed ? 4000 : 1500);
    while (!returned && Clock::now() < until) io.run_for(milliseconds(50));
    EXPECT_EQ(returned, c.closed);
    EXPECT_EQ(node->peers.empty(), c.closed);
    if (c.closed) {
      // Our end sees the stream end too (closed or reset, as the kernel chooses).
      auto drained = run_bounded(io, drain(pair.a), milliseconds(3000));
      EXPECT_TRUE(drained) << "the stream did not end";
    }
    pair.a.close();
    node->gossip.close();
    io.restart();
    io.run_for(std::chrono::seconds(5));
    EXPECT_TRUE(io.stopped()) << "tasks still running after the connection was closed";
  }
}

// A listener held to `limits`, with a FakePeerNode, on one io_context run by the test thread;
// raw peers dial it from 127.0.0.1.
struct GuardedListener {
  explicit GuardedListener(const PeerLimits& limits)
      : guards(make_peer_guards(limits)),
        node(std::make_shared<FakePeerNode>(TEST_CHAIN_ID)),
        acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    ListenerOptions options;
    options.guards = guards;
    asio::co_spawn(io, run_p2p_listener(acceptor, node, options), asio::detached);
  }
  ~GuardedListener() {
    acceptor.close();
    for (auto& p : peers) p->close();
    node->gossip.close();
    io.restart();
    io.run_for(std::chrono::seconds(3));
  }

  std::shared_ptr<RawPeer> dial() {
    tcp::socket s(io);
    s.connect(acceptor.local_endpoint());
    return peers.emplace_back(RawPeer::start(std::move(s)));
  }

  asio::io_context io;
  std::shared_ptr<PeerGuards> guards;
  std::shared_ptr<FakePeerNode> node;
  tcp::acceptor acceptor;
  std::vector<std::shared_ptr<RawPeer>> peers;
};

// Unreadable frames count against the peer's address; at the ban score the connection ends
// and the listener turns the address away, without a greeting, until the ban time is over.
TEST(PeerListener, MisbehaviourBansTheAddressForTheBanTime) {
  PeerLimits limits = quick_limits();
  limits.ban_score = 3 * UNREADABLE_FRAME_POINTS;
  limits.first_frame_deadline = std::chrono::seconds(10);
  limits.idle_limit = std::chrono::seconds(10);
  limits.ban_time = std::chrono::seconds(2);
  GuardedListener h(limits);
  EXPECT_TRUE(run_body_bounded(h.io, [&]() -> asio::awaitable<void> {
    auto offender = h.dial();
    CO_ASSERT_TRUE(co_await offender->receives<Hello>());
    co_await offender->send_text("{");
    co_await offender->send_text("{\"kind\":\"Nope\"}");
    co_await offender->send(get_blocks_message(0));  // readable: costs nothing
    co_await offender->send_text("[]");
    EXPECT_TRUE(co_await offender->closed_within(milliseconds(2000)));
    EXPECT_TRUE(h.guards->conduct.banned("127.0.0.1"));

    auto turned_away = h.dial();
    EXPECT_TRUE(co_await turned_away->closed_within(milliseconds(2000)));
    EXPECT_FALSE(co_await turned_away->next(milliseconds(10))) << "a banned peer was greeted";

    co_await runtime::sleep_for(limits.ban_time);
    auto welcome = h.dial();
    EXPECT_TRUE(co_await welcome->receives<Hello>());
  }));
}

// Past the inbound cap, or the cap per address, a connection is closed without a greeting;
// the others are served, and a slot is free again once its connection ends.
TEST(PeerListener, InboundCapsTurnAwayTheConnectionPastThem) {
  struct Case {
    const char* what;
    std::size_t max_inbound;
    std::size_t max_per_address;
  };
  const std::vector<Case> cases = {
      {"total cap", 2, 8},
      {"per-address cap", 8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeerLimits limits;
    limits.max_inbound = c.max_inbound;
    limits.max_per_address = c.max_per_address;
    GuardedListener h(limits);
    EXPECT_TRUE(run_body_bounded(h.io, [&]() -> asio::awaitable<void> {
      auto first = h.dial();
      auto second = h.dial();
      CO_ASSERT_TRUE(co_await first->receives<Hello>());
      CO_ASSERT_TRUE(co_await second->receives<Hello>());
      auto third = h.dial();
      EXPECT_TRUE(co_await third->closed_within(milliseconds(2000)));
      co_await second->send(get_blocks_message(0));
      EXPECT_TRUE(co_await second->receives<Blocks>()) << "a connection within the cap";
      first->close();
      // The slot comes back once the node has seen the end of the first connection.
      for (int attempt = 0; attempt < 50 && h.node->peers.size() > 1; ++attempt)
        co_await runtime::sleep_for(milliseconds(20));
      auto fourth = h.dial();
      EXPECT_TRUE(co_await fourth->receives<Hello>());
    }));
  }
}

TEST(Misbehaviour, ScoreBanAndExpiry) {
  Misbehaviour conduct(100, milliseconds(1000));
  const auto t0 = Clock::now();
  EXPECT_FALSE(conduct.penalise("a", 60, t0));
  EXPECT_FALSE(conduct.banned("a", t0));
  EXPECT_TRUE(conduct.penalise("a", 40, t0 + milliseconds(10)));
  EXPECT_TRUE(conduct.banned("a", t0 + milliseconds(500)));
  EXPECT_FALSE(conduct.banned("b", t0 + milliseconds(500)));
  EXPECT_EQ(conduct.strikes("a", t0 + milliseconds(500)), 1u);
  EXPECT_FALSE(conduct.banned("a", t0 + milliseconds(1010)));
  // The score started again at the ban: one more small penalty bans nobody.
  EXPECT_FALSE(conduct.penalise("a", 10, t0 + milliseconds(1020)));
  // A quiet ban time forgets everything.
  EXPECT_EQ(conduct.strikes("a", t0 + milliseconds(2100)), 0u);
  EXPECT_FALSE(conduct.penalise("a", 90, t0 + milliseconds(2100)));
}

TEST(Misbehaviour, ExemptKeysAreDroppedButNeverBanned) {
  Misbehaviour conduct(10, milliseconds(1000));
  conduct.exempt("boot:1");
  const auto t0 = Clock::now();
  EXPECT_TRUE(conduct.penalise("boot:1", 10, t0));
  EXPECT_FALSE(conduct.banned("boot:1", t0));
  EXPECT_TRUE(conduct.penalise("boot:1", 10, t0));
  EXPECT_EQ(conduct.strikes("boot:1", t0), 2u);
}

TEST(Misbehaviour, ZeroBanScoreNeverDrops) {
  Misbehaviour conduct(0, milliseconds(1000));
  EXPECT_FALSE(conduct.penalise("a", 1'000'000));
  EXPECT_FALSE(conduct.banned("a"));
}

TEST(Misbehaviour, ScoringByConnectionDropsThatConnection) {
  Misbehaviour conduct(30, milliseconds(1000));
  int drops = 0;
  conduct.attach(7, "10.0.0.9", [&] { ++drops; });
  conduct.penalise_origin(7, 20);
  conduct.penalise_origin(8, 50);  // not attached: nobody's score
  EXPECT_EQ(drops, 0);
  conduct.penalise_origin(7, 20);
  EXPECT_EQ(drops, 1);
  EXPECT_TRUE(conduct.banned("10.0.0.9"));
  conduct.detach(7);
  conduct.penalise_origin(7, 50);
  EXPECT_EQ(drops, 1);
}

TEST(RefusalPenalty, OnlyFinalRefusalsAndCostlyChecksScore) {
  struct Case {
    std::string refusal;
    std::uint32_t block_points;
    std::uint32_t tx_points;
  };
  const std::vector<Case> cases = {
      {"block apply failed: block validation error: PoW target not met", REFUSED_BLOCK_POINTS, 0},
      {"block apply failed: block validation error: state_root mismatch", REFUSED_BLOCK_POINTS, 0},
      {"block apply failed: block validation error: prev_hash mismatch", 0, 0},
      {"block apply failed: block validation error: expected height 5, got 7", 0, 0},
      {"block apply failed: block timestamp 9 is more than 120 s ahead of the local clock (1)", 0,
       0},
      {"IO error: No space left on device", 0, 0},
      {"invalid ML-DSA-65 signature", 0, REFUSED_TX_POINTS},
      {"hashchain verification failed", 0, REFUSED_TX_POINTS},
      {"invalid nonce: expected 1, got 0", 0, 0},
      {"fee 1 below BASE_TX_FEE_PULSE", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block_refusal_points(c.refusal), c.block_points) << c.refusal;
    EXPECT_EQ(tx_refusal_points(c.refusal), c.tx_points) << c.refusal;
  }
}

TEST(BootnodeBackoff, DoublesPerStrikeUpToTheBanTime) {
  const milliseconds redial(5000);
  const milliseconds longest(600'000);
  EXPECT_EQ(bootnode_backoff(redial, 0, longest), redial);
  EXPECT_EQ(bootnode_backoff(redial, 1, longest), milliseconds(10'000));
  EXPECT_EQ(bootnode_backoff(redial, 3, longest), milliseconds(40'000));
  EXPECT_EQ(bootnode_backoff(redial, 40, longest), longest);
  EXPECT_EQ(bootnode_backoff(redial, 2, milliseconds(1)), redial);
}

}  // namespace
}  // namespace rilo::p2p
