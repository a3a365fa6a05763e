// A loopback HTTP server for the fuzz targets of the request path: it serves an RpcService on an
// ephemeral port of its own io_context (run only while a round trip is in flight), and
// round_trip sends raw bytes, closes the sending side and returns everything answered up to the
// end of the stream. check_http_answer holds what every answer must look like, whatever was sent.
#pragma once

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "rpc/http_server.hpp"
#include "rpc/rpc_service.hpp"

namespace rilo::fuzz {

class HttpFuzzServer {
 public:
  explicit HttpFuzzServer(std::shared_ptr<const rpc::RpcService> service) {
    namespace asio = boost::asio;
    asio::ip::tcp::acceptor acceptor(io_,
                                     asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    endpoint_ = acceptor.local_endpoint();
    asio::co_spawn(io_, rpc::run_http_server(std::move(acceptor), std::move(service)),
                   asio::detached);
  }

  std::string round_trip(std::string_view request) {
    std::string answer;
    bool done = false;
    boost::asio::co_spawn(io_, exchange(endpoint_, request, answer, done), boost::asio::detached);
    while (!done) io_.run_one();
    return answer;
  }

 private:
  static boost::asio::awaitable<void> exchange(boost::asio::ip::tcp::endpoint to,
                                               std::string_view request, std::string& answer,
                                               bool& done) {
    namespace asio = boost::asio;
    constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
    asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
    auto [connect_error] = co_await socket.async_connect(to, use_tuple);
    FUZZ_CHECK(!connect_error);
    // The server may close early (a refused header); a failed write is then expected.
    auto [write_error, written] =
        co_await asio::async_write(socket, asio::buffer(request.data(), request.size()), use_tuple);
    (void)write_error;
    (void)written;
    boost::system::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
      auto [read_error, n] = co_await socket.async_read_some(asio::buffer(chunk), use_tuple);
      answer.append(chunk.data(), n);
      if (read_error) break;
    }
    done = true;
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::endpoint endpoint_;
};

// Empty (the server closed) or an HTTP response carrying the cross-origin header.
inline void check_http_answer(std::string_view answer) {
  if (answer.empty()) return;
  FUZZ_CHECK(answer.starts_with("HTTP/1.1 ") || answer.starts_with("HTTP/1.0 "));
  FUZZ_CHECK(answer.find("\r\n\r\n") != std::string_view::npos);
  FUZZ_CHECK(answer.find("\r\nAccess-Control-Allow-Origin: *\r\n") != std::string_view::npos);
}

}  // namespace rilo::fuzz
