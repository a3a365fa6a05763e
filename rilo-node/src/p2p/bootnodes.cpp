#include "p2p/bootnodes.hpp"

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

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

struct HostPort {
  std::string host;
  std::string port;
};

// Splits at the last colon; "[::1]:19401" gives host "::1".
std::optional<HostPort> split_host_port(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == address.size()) return std::nullopt;
  std::string_view host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return HostPort{std::string(host), std::string(address.substr(colon + 1))};
}

asio::awaitable<void> dialling_loop(std::string address, std::shared_ptr<PeerNode> node,
                                    BootnodeOptions options) {
  for (;;) {
    auto socket = co_await dial_bootnode(address);
    if (socket) {
      auto gossip = node->subscribe_gossip();
      co_await handle_peer_stream(std::move(*socket), address, node, std::move(gossip));
    }
    co_await runtime::sleep_for(options.redial_delay);
  }
}

}  // namespace

asio::awaitable<Result<tcp::socket, boost::system::error_code>> dial_bootnode(
    std::string_view address) {
  const auto executor = co_await asio::this_coro::executor;
  const auto parts = split_host_port(address);
  if (!parts) co_return make_err(make_error_code(asio::error::host_not_found));
  tcp::resolver resolver(executor);
  auto [resolve_error, endpoints] =
      co_await resolver.async_resolve(parts->host, parts->port, use_tuple);
  if (resolve_error) co_return make_err(resolve_error);
  if (endpoints.empty()) co_return make_err(make_error_code(asio::error::host_not_found));
  tcp::socket socket(executor);
  auto [connect_error, endpoint] = co_await asio::async_connect(socket, endpoints, use_tuple);
  if (connect_error) co_return make_err(connect_error);
  co_return std::move(socket);
}

void run_bootnode_connector(const asio::any_io_executor& executor,
                            std::vector<std::string> addresses, std::shared_ptr<PeerNode> node,
                            BootnodeOptions options) {
  for (auto& address : addresses) {
    runtime::spawn_detached(asio::make_strand(executor),
                            dialling_loop(std::move(address), node, options));
  }
}

}  // namespace rilo::p2p
