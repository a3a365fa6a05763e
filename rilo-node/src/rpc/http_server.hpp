// The HTTP/1.1 server of the JSON-RPC service (Boost.Beast, one coroutine per connection).
//
// Connections are kept alive between requests. Request headers are limited to
// MAX_HEADER_BYTES (a larger header closes the connection); bodies are buffered up to
// MAX_BODY_BYTES and a longer body is answered by the handler (413 on "/rpc") and the
// connection then closed. A connection that sends nothing for IDLE_TIMEOUT is closed.
// No request, however malformed, ends the server; failing accepts are retried. At most
// max_connections are open at once: one more is closed as soon as it is accepted.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>

#include "rpc/rpc_service.hpp"

namespace rilo::rpc {

inline constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;
inline constexpr std::chrono::seconds IDLE_TIMEOUT{120};

inline constexpr std::size_t DEFAULT_MAX_CONNECTIONS = 4096;

// Accepts connections on `acceptor` (already listening) and serves each on its own strand
// of the acceptor's executor, at most `max_connections` at once. Returns only if the
// acceptor is closed.
boost::asio::awaitable<void> run_http_server(boost::asio::ip::tcp::acceptor acceptor,
                                             std::shared_ptr<const RpcService> service,
                                             std::size_t max_connections = DEFAULT_MAX_CONNECTIONS);

}  // namespace rilo::rpc
