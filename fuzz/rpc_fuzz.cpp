// The whole JSON-RPC path of a node: raw request bytes go to the real HTTP server on a
// loopback connection, served by the node's own router (build_router) over a real shared
// state with a genesis block in a temporary data directory, through dispatch_method into
// every method. Whatever was sent, the server must answer with well-formed HTTP responses
// (or close), each carrying the cross-origin header, and must keep serving: every few
// thousand inputs "rilo_chainInfo" must still get its 200 answer.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "node/shared.hpp"
#include "rpc/http_server.hpp"
#include "rpc/router.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view GOOD_REQUEST =
    "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 50\r\n"
    "Connection: close\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"rilo_chainInfo\"}";

// A node's shared state with its genesis block, in a fresh temporary data directory.
std::shared_ptr<rilo::node::NodeShared> fuzz_node() {
  static char pattern[] = "/tmp/rilo-fuzz-rpc-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
  });
  auto shared = rilo::node::NodeShared::create(pattern, 7, std::string(64, '1'), std::nullopt,
                                               /*create_genesis=*/true, /*mining=*/false);
  FUZZ_CHECK(shared.ok());
  return *shared;
}

struct Server {
  asio::io_context io;
  tcp::endpoint endpoint;
  Server() {
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    endpoint = acceptor.local_endpoint();
    auto service = rilo::rpc::build_router(fuzz_node());
    if (service->prepare) asio::co_spawn(io, service->prepare(), asio::detached);
    asio::co_spawn(io, rilo::rpc::run_http_server(std::move(acceptor), service), asio::detached);
  }
};

Server& server() {
  static Server s;
  return s;
}

// Sends `request`, closes the sending side and collects the whole answer.
asio::awaitable<void> exchange(tcp::endpoint to, std::string_view request, std::string& answer,
                               bool& done) {
  tcp::socket socket(co_await asio::this_coro::executor);
  auto [connect_error] = co_await socket.async_connect(to, use_tuple);
  FUZZ_CHECK(!connect_error);
  // The server may close early (a refused header); a failed write is then expected.
  auto [write_error, written] =
      co_await asio::async_write(socket, asio::buffer(request.data(), request.size()), use_tuple);
  (void)write_error;
  (void)written;
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  std::array<char, 16 * 1024> chunk{};
  for (;;) {
    auto [read_error, n] = co_await socket.async_read_some(asio::buffer(chunk), use_tuple);
    answer.append(chunk.data(), n);
    if (read_error) break;
  }
  done = true;
}

std::string round_trip(std::string_view request) {
  Server& s = server();
  std::string answer;
  bool done = false;
  asio::co_spawn(s.io, exchange(s.endpoint, request, answer, done), asio::detached);
  while (!done) s.io.run_one();
  return answer;
}

void check_answer(std::string_view answer) {
  if (answer.empty()) return;
  FUZZ_CHECK(answer.starts_with("HTTP/1.1 ") || answer.starts_with("HTTP/1.0 "));
  FUZZ_CHECK(answer.find("\r\n\r\n") != std::string_view::npos);
  FUZZ_CHECK(answer.find("\r\nAccess-Control-Allow-Origin: *\r\n") != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::uint64_t count = 0;
  check_answer(round_trip(rilo::fuzz::as_text(data, size)));
  if (++count % 4096 == 1) {
    const std::string answer = round_trip(GOOD_REQUEST);
    FUZZ_CHECK(answer.starts_with("HTTP/1.1 200 "));
    FUZZ_CHECK(answer.find("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{") != std::string::npos);
  }
  return 0;
}
