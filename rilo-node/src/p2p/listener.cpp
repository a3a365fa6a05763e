/*
 * Accepts peer connections in a loop and starts a detached task for each admitted one. A new
 * socket passes the ban check and the inbound caps before it gets a gossip subscription and a
 * task. The slot and guard travel into that task, while the guards object is shared by all
 * connections of the listener.
 */
#include "p2p/listener.hpp"

#include <boost/asio/as_tuple.hpp>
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

// Failures that concern one incoming connection only; the next accept can succeed at once.
bool concerns_one_connection(const boost::system::error_code& error) {
  return error == asio::error::connection_aborted || error == asio::error::connection_reset;
}

// Runs an admitted inbound connection; its slot is given back when it ends.
asio::awaitable<void> run_inbound(tcp::socket socket, std::string label,
                                  std::shared_ptr<PeerNode> node, GossipReceiver gossip,
                                  ConnectionGuard guard, InboundSlot slot) {
  (void)slot;
  // The slot parameter lives in this coroutine's frame, so the connection stays counted until the
  // handler has finished.
  co_await handle_peer_stream(std::move(socket), std::move(label), std::move(node),
                              std::move(gossip), std::move(guard));
}

}  // namespace

std::string peer_label_of(const tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const std::string port = std::to_string(endpoint.port());
  // Without brackets, the colons of an IPv6 address would run into the one before the port.
  if (address.is_v6()) return "[" + address.to_string() + "]:" + port;
  return address.to_string() + ":" + port;
}

asio::awaitable<void> run_p2p_listener(tcp::acceptor& acceptor, std::shared_ptr<PeerNode> node,
                                       ListenerOptions options) {
  const auto executor = co_await asio::this_coro::executor;
  if (!options.guards) options.guards = make_peer_guards();
  const auto guards = options.guards;
  while (acceptor.is_open()) {
    // The accepted socket is bound to this strand, so its handlers never run concurrently even
    // when several threads run the executor.
    const auto connection_strand = asio::make_strand(executor);
    auto [error, socket] =
        co_await acceptor.async_accept(connection_strand, asio::as_tuple(asio::use_awaitable));
    if (error) {
      // Closing the acceptor ends a pending accept with an error; that is the normal way out and
      // is not reported.
      if (!acceptor.is_open()) break;
      if (options.on_accept_error) options.on_accept_error(error);
      if (!concerns_one_connection(error)) co_await runtime::sleep_for(options.accept_error_pause);
      continue;
    }
    boost::system::error_code endpoint_error;
    const auto remote = socket.remote_endpoint(endpoint_error);
    if (endpoint_error) continue;  // the peer is already gone
    std::string address = remote.address().to_string();
    // The ban is checked first, so a banned address never takes up a slot.
    auto slot = guards->conduct.banned(address) ? std::nullopt : guards->inbound->try_take(address);
    if (!slot) {
      boost::system::error_code ignored;
      socket.close(ignored);
      continue;
    }
    auto gossip = node->subscribe_gossip();
    // Taken before the call because the order in which arguments are evaluated is unspecified, and
    // one of them moves the socket away.
    auto connection_executor = socket.get_executor();
    runtime::spawn_detached(
        connection_executor,
        run_inbound(std::move(socket), peer_label_of(remote), node, std::move(gossip),
                    ConnectionGuard{guards, address}, std::move(*slot)),
        "peer connection");
  }
}

}  // namespace rilo::p2p
