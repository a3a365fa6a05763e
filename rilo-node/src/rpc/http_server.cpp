#include "rpc/http_server.hpp"

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "rpc/http_handler.hpp"
#include "runtime/task.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::seconds DRAIN_TIMEOUT{2};
constexpr std::size_t DRAIN_LIMIT = 8 * 1024 * 1024;

// Reads the rest of the request after its header; a body past the limit is not an error
// of the connection but of the request.
asio::awaitable<BodyState> read_body(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                     http::request_parser<http::string_body>& parser,
                                     std::string& failure) {
  if (parser.is_done()) co_return BodyState::Complete;
  auto [ec, n] = co_await http::async_read(stream, buffer, parser, use_tuple);
  (void)n;
  if (!ec) co_return BodyState::Complete;
  if (ec == http::error::body_limit) co_return BodyState::TooLarge;
  failure = ec.message();
  co_return BodyState::Failed;
}

asio::awaitable<beast::error_code> write_answer(beast::tcp_stream& stream,
                                                http::response<http::string_body>& res, bool head) {
  if (!head) {
    auto [ec, n] = co_await http::async_write(stream, res, use_tuple);
    (void)n;
    co_return ec;
  }
  http::response<http::empty_body> headers_only{res.base()};
  headers_only.content_length(res.body().size());
  auto [ec, n] = co_await http::async_write(stream, headers_only, use_tuple);
  (void)n;
  co_return ec;
}

bool expects_continue(const http::request<http::string_body>& req) {
  auto expect = req.find(http::field::expect);
  return expect != req.end() && beast::iequals(expect->value(), "100-continue");
}

// Clients such as curl wait for this before sending a larger body.
asio::awaitable<void> send_continue(beast::tcp_stream& stream) {
  http::response<http::empty_body> go_on{http::status::continue_, 11};
  auto [ec, n] = co_await http::async_write(stream, go_on, use_tuple);
  (void)ec;
  (void)n;
}

// Closes the sending side and reads (a bounded amount, for a bounded time) what the client
// still sends, so that a refused upload is not answered by a reset that loses the answer.
asio::awaitable<void> close_gracefully(beast::tcp_stream& stream) {
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.expires_after(DRAIN_TIMEOUT);
  std::array<char, 16 * 1024> scratch{};
  std::size_t drained = 0;
  while (drained < DRAIN_LIMIT) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(scratch), use_tuple);
    if (ec) break;
    drained += n;
  }
  stream.socket().close(ignored);
}

// One open connection, counted until it is destroyed.
class ConnectionCount {
 public:
  explicit ConnectionCount(std::shared_ptr<std::atomic<std::size_t>> open)
      : open_(std::move(open)) {
    open_->fetch_add(1);
  }
  ConnectionCount(ConnectionCount&& other) noexcept = default;
  ConnectionCount(const ConnectionCount&) = delete;
  ConnectionCount& operator=(const ConnectionCount&) = delete;
  ConnectionCount& operator=(ConnectionCount&&) = delete;
  ~ConnectionCount() {
    if (open_) open_->fetch_sub(1);
  }

 private:
  std::shared_ptr<std::atomic<std::size_t>> open_;
};

asio::awaitable<void> serve_connection(beast::tcp_stream stream,
                                       std::shared_ptr<const RpcService> service,
                                       ConnectionCount counted) {
  (void)counted;
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(MAX_HEADER_BYTES);
    // The body limit is applied once the whole header is known (the answer needs it).
    parser.body_limit(boost::none);
    stream.expires_after(IDLE_TIMEOUT);
    auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
    (void)n;
    if (ec) break;  // closed, timed out, or not HTTP: nothing sensible to answer
    BufferedRequest request;
    auto declared = parser.content_length();
    if (declared && *declared > MAX_BODY_BYTES) {
      request.body_state = BodyState::TooLarge;
    } else {
      parser.body_limit(MAX_BODY_BYTES);
      if (!parser.is_done() && expects_continue(parser.get())) co_await send_continue(stream);
      request.body_state = co_await read_body(stream, buffer, parser, request.failure);
    }
    const bool client_keep_alive = parser.get().keep_alive();
    request.header = parser.get().base();
    if (request.body_state == BodyState::Complete) request.body = std::move(parser.get().body());

    auto res = co_await answer_request(*service, request);
    const bool keep_alive = request.body_state == BodyState::Complete && client_keep_alive;
    res.keep_alive(keep_alive);
    stream.expires_after(IDLE_TIMEOUT);
    auto write_ec = co_await write_answer(stream, res, request.header.method() == http::verb::head);
    if (write_ec) break;
    if (!keep_alive) {
      co_await close_gracefully(stream);
      co_return;
    }
  }
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream.socket().close(ignored);
}

}  // namespace

asio::awaitable<void> run_http_server(tcp::acceptor acceptor,
                                      std::shared_ptr<const RpcService> service,
                                      std::size_t max_connections) {
  auto executor = acceptor.get_executor();
  auto open = std::make_shared<std::atomic<std::size_t>>(0);
  asio::steady_timer backoff{executor};
  while (acceptor.is_open()) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(executor), use_tuple);
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) break;
    if (ec) {
      // Out of descriptors and the like: wait a little instead of spinning.
      backoff.expires_after(std::chrono::milliseconds(50));
      co_await backoff.async_wait(use_tuple);
      continue;
    }
    beast::error_code ignored;
    if (open->load() >= max_connections) {
      socket.close(ignored);  // its descriptor belongs to the peers and the store
      continue;
    }
    socket.set_option(tcp::no_delay(true), ignored);
    auto strand = socket.get_executor();
    runtime::spawn_detached(
        strand,
        serve_connection(beast::tcp_stream(std::move(socket)), service, ConnectionCount(open)),
        "rpc connection");
  }
}

}  // namespace rilo::rpc
