#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "p2p/peer_guards.hpp"
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

inline constexpr std::chrono::milliseconds ACCEPT_ERROR_PAUSE{100};

struct ListenerOptions {
  std::chrono::milliseconds accept_error_pause = ACCEPT_ERROR_PAUSE;
  // Told of every failed accept (nothing is reported otherwise); for observing the listener.
  std::function<void(const boost::system::error_code&)> on_accept_error;
  // The caps, deadlines and bans every connection is held to; the defaults when none.
  std::shared_ptr<PeerGuards> guards;
};

// run_p2p_listener: accepts inbound peer connections until the acceptor is closed.
//
// Each accepted connection gets a fresh gossip receiver, the remote address as its peer label
// ("127.0.0.1:5000", "[::1]:5000") and its own strand, and runs handle_peer_stream as an
// independent task. A connection from a banned address, or one past the inbound cap or the
// cap per remote address, is closed at once without a greeting; the others count against the
// caps until they end. Duplicate peers are not looked for.
//
// A failed accept is retried; after a failure other than a connection that was aborted
// before it could be accepted (for example when the process is out of file descriptors) the
// listener first pauses `accept_error_pause`, so a lasting failure does not spin a core.
boost::asio::awaitable<void> run_p2p_listener(boost::asio::ip::tcp::acceptor& acceptor,
                                              std::shared_ptr<PeerNode> node,
                                              ListenerOptions options = {});

// The usual text form of a socket address: address and port joined by a colon, IPv6
// addresses in square brackets.
std::string peer_label_of(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace rilo::p2p
