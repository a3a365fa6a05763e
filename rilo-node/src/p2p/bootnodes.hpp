#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "p2p/peer_guards.hpp"
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

inline constexpr std::chrono::seconds REDIAL_DELAY_SECS{5};

struct BootnodeOptions {
  std::chrono::milliseconds redial_delay = REDIAL_DELAY_SECS;
  // Asked before every dial; a loop ends when it answers false. The node's loops never end;
  // tests wind theirs down with it.
  std::function<bool()> keep_dialling;
  // Shared with the listener; the defaults when none.
  std::shared_ptr<PeerGuards> guards;
};

// The pause before the next dial after `strikes` connections that ended on misbehaviour:
// `redial` doubled per strike, at most `longest` (and never less than `redial`).
std::chrono::milliseconds bootnode_backoff(std::chrono::milliseconds redial, std::uint32_t strikes,
                                           std::chrono::milliseconds longest);

// run_bootnode_connector: keeps one outbound connection to each configured bootnode.
//
// One independent dialling loop per address, started in list order on its own strand; the
// function returns at once. Each loop, for ever: resolve the address text ("host:port", a
// name or a literal address, IPv6 literals in square brackets), connect to the first resolved
// address that accepts, subscribe a gossip receiver, run handle_peer_stream with the address
// text exactly as configured as the peer label, and after the connection ends, or after a
// failed resolution or connection (never reported), sleep `redial_delay` and dial again.
// Two entries for the same address make two loops and two connections. A bootnode is never
// banned: its misbehaviour drops the connection and lengthens the pause (bootnode_backoff).
void run_bootnode_connector(const boost::asio::any_io_executor& executor,
                            std::vector<std::string> addresses, std::shared_ptr<PeerNode> node,
                            BootnodeOptions options = {});

// Resolves "host:port" and connects `socket` to the first resolved address that accepts.
// Fails with the resolver's error, "could not resolve to any address" (host_not_found) when
// nothing resolves, or the last connection error.
boost::asio::awaitable<boost::system::error_code> dial_bootnode(
    boost::asio::ip::tcp::socket& socket, std::string address);

}  // namespace rilo::p2p
