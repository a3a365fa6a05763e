/*
 * Keeps dialling the configured bootnodes, with a separate coroutine for each address. A loop
 * dials, hands a connected socket to handle_peer_stream, waits until that connection ends, then
 * sleeps before the next round. The sleep grows with the strikes recorded under the address text,
 * which is also the label the connection runs under. All loops of one connector share the same
 * guards.
 */
#include "p2p/bootnodes.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <utility>

#include "p2p/connection.hpp"
#include "runtime/task.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Makes asynchronous calls return their error code as part of the result instead of throwing it,
// so a failed dial stays an ordinary value in the loop.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

struct HostPort {
  std::string host;
  std::string port;
};

// Splits at the last colon; "[::1]:19401" gives host "::1".
std::optional<HostPort> split_host_port(std::string_view address) {
  const auto colon = address.rfind(':');
  // Both a missing colon and an empty port are refused; an empty host is let through to the
  // resolver.
  if (colon == std::string_view::npos || colon + 1 == address.size()) return std::nullopt;
  std::string_view host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return HostPort{std::string(host), std::string(address.substr(colon + 1))};
}

asio::awaitable<void> dialling_loop(std::string address, std::shared_ptr<PeerNode> node,
                                    BootnodeOptions options) {
  const auto executor = co_await asio::this_coro::executor;
  auto guards = options.guards;
  // Its own connections are scored under the address text, its inbound ones under its host.
  guards->conduct.exempt(address);
  if (const auto parts = split_host_port(address)) guards->conduct.exempt(parts->host);
  bool failing = false;  // a failure is reported once per streak, not at every redial
  while (!options.keep_dialling || options.keep_dialling()) {
    // Every round needs a new socket, since the previous one was moved into its connection or left
    // over from a failed dial.
    tcp::socket socket(executor);
    const auto error = co_await dial_bootnode(socket, address);
    if (!error) {
      failing = false;
      auto connection =
          handle_peer_stream(std::move(socket), address, node, node->subscribe_gossip(),
                             ConnectionGuard{guards, address});
      // The loop is held here while the connection lives, which is what limits it to one
      // connection at a time.
      co_await std::move(connection);
    } else if (!failing) {
      failing = true;
      PeerEvent event = BootnodeUnreachable{address, error.message()};
      co_await node->report(std::move(event));
    }
    // Strikes are read after the connection has ended, so misbehaviour during it already lengthens
    // this pause.
    co_await runtime::sleep_for(bootnode_backoff(
        options.redial_delay, guards->conduct.strikes(address), guards->limits.ban_time));
  }
}

}  // namespace

// With a redial of 5 seconds, 3 strikes give 5 * 8 = 40 seconds, unless `longest` is shorter. The
// outer max means `redial` wins when `longest` is below it.
std::chrono::milliseconds bootnode_backoff(std::chrono::milliseconds redial, std::uint32_t strikes,
                                           std::chrono::milliseconds longest) {
  // Past 16 doublings any sensible redial delay has met the ceiling.
  const auto doubled = redial * (std::int64_t{1} << std::min<std::uint32_t>(strikes, 16));
  return std::max(redial, std::min(doubled, longest));
}

asio::awaitable<boost::system::error_code> dial_bootnode(tcp::socket& socket, std::string address) {
  const auto parts = split_host_port(address);
  // Text that cannot be split is reported like a name that does not resolve, so the loop treats it
  // as one more failed dial.
  if (!parts) co_return make_error_code(asio::error::host_not_found);
  tcp::resolver resolver(socket.get_executor());
  auto [resolve_error, endpoints] =
      co_await resolver.async_resolve(parts->host, parts->port, use_tuple);
  if (resolve_error) co_return resolve_error;
  if (endpoints.empty()) co_return make_error_code(asio::error::host_not_found);
  auto [connect_error, endpoint] = co_await asio::async_connect(socket, endpoints, use_tuple);
  co_return connect_error;
}

void run_bootnode_connector(const asio::any_io_executor& executor,
                            std::vector<std::string> addresses, std::shared_ptr<PeerNode> node,
                            BootnodeOptions options) {
  // Filled in once before the loops start, so that they all get the same guards; each loop uses
  // the pointer without checking it.
  if (!options.guards) options.guards = make_peer_guards();
  for (auto& address : addresses) {
    runtime::spawn_detached(asio::make_strand(executor),
                            dialling_loop(std::move(address), node, options), "bootnode dialler");
  }
}

}  // namespace rilo::p2p
