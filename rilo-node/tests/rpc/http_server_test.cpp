// The server over real loopback sockets: keep-alive, the body limit, HEAD, and
// requests that must not disturb it.
#include "rpc/http_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <thread>

#include "fake_service.hpp"
#include "rpc/http_handler.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// The server coroutine runs on two threads of io_, while the test thread acts as the client with
// blocking sockets from client_io_. The blocking calls keep client and server apart: a request and
// its answer are read in order by the test, and the server works on them concurrently. Server
// start and stop sit in SetUp and TearDown, so every test gets a fresh server on a port of its
// own.
class HttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    tcp::acceptor acceptor(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    // Port 0 lets the system pick a free port, so the real one has to be read back here, before
    // the acceptor is moved into the server coroutine.
    endpoint_ = acceptor.local_endpoint();
    asio::co_spawn(io_,
                   run_http_server(std::move(acceptor),
                                   std::make_shared<const RpcService>(testing::fake_service()),
                                   max_connections()),
                   asio::detached);
    // The threads start after co_spawn has queued the server; run() on a context without work
    // would return at once.
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  // Called from SetUp rather than from a constructor, so an override in a derived fixture takes
  // effect.
  virtual std::size_t max_connections() const { return DEFAULT_MAX_CONNECTIONS; }
  void TearDown() override {
    // stop() makes run() return even though the server still has work outstanding. Joining first
    // could wait forever.
    io_.stop();
    for (auto& t : threads_) t.join();
  }

  tcp::socket connect() {
    tcp::socket socket(client_io_);
    socket.connect(endpoint_);
    return socket;
  }

  static http::response<http::string_body> exchange(tcp::socket& socket,
                                                    http::request<http::string_body> req) {
    // Sets the Content-Length from the body, which is how the server knows where a request ends on
    // a connection that stays open.
    req.prepare_payload();
    http::write(socket, req);
    // The buffer lasts for one answer, so bytes read beyond it would be lost. That suits these
    // tests because each request is sent after the previous answer was read.
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return res;
  }

  // The answer to a HEAD request for `target`, read as headers only (no body may follow).
  static http::response<http::empty_body> head(tcp::socket& socket, std::string target) {
    http::request<http::string_body> req{http::verb::head, target, 11};
    req.prepare_payload();
    http::write(socket, req);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::empty_body> parser;
    // A HEAD answer may announce a Content-Length without sending that many bytes. Skipping the
    // body ends the read after the headers, where the parser would otherwise expect the announced
    // bytes.
    parser.skip(true);
    http::read(socket, buffer, parser);
    return parser.release();
  }

  // Leaves the body length unset, so a caller can choose between a Content-Length, as exchange()
  // does, and a chunked upload.
  static http::request<http::string_body> post_rpc(std::string body) {
    http::request<http::string_body> req{http::verb::post, "/rpc", 11};
    req.set(http::field::content_type, "application/json");
    req.body() = std::move(body);
    return req;
  }

  asio::io_context io_;
  // Needs no run(): the client side uses synchronous operations alone.
  asio::io_context client_io_;
  tcp::endpoint endpoint_;
  std::vector<std::thread> threads_;
};

TEST_F(HttpServer, KeepsTheConnectionAliveAcrossRequests) {
  tcp::socket socket = connect();
  // All three calls share one socket. Had the server closed it after an answer, the next
  // exchange() would throw.
  for (int i = 0; i < 3; ++i) {
    auto res =
        exchange(socket, post_rpc(R"({"method":"echo","params":)" + std::to_string(i) + "}"));
    EXPECT_EQ(res.result_int(), 200u);
    EXPECT_EQ(res.body(), R"({"jsonrpc":"2.0","id":null,"result":)" + std::to_string(i) + "}");
    EXPECT_TRUE(res.keep_alive());
  }
  // A HEAD between two POSTs also checks framing: stray body bytes after its headers would be
  // taken for the start of the next answer.
  auto health = head(socket, "/health");
  EXPECT_EQ(health.result_int(), 200u);
  EXPECT_EQ(health[http::field::content_length], "28");
  auto after = exchange(socket, post_rpc(R"({"method":"echo","params":"ok"})"));
  EXPECT_EQ(after.body(), R"({"jsonrpc":"2.0","id":null,"result":"ok"})");
}

TEST_F(HttpServer, ExplorerHeadSendsTheHeadersOfGetWithoutTheBody) {
  tcp::socket socket = connect();
  auto got = exchange(socket, http::request<http::string_body>{http::verb::get, "/explorer/", 11});
  // Fatal on failure, because the length of an error page would be no measure for the HEAD answer
  // below.
  ASSERT_EQ(got.result_int(), 200u);
  auto index = head(socket, "/explorer/");
  EXPECT_EQ(index.result_int(), 200u);
  EXPECT_EQ(index[http::field::content_length], std::to_string(got.body().size()));
  EXPECT_EQ(index[http::field::content_type], "text/html; charset=utf-8");
  // Nothing of a body followed: the next answer on the connection is read cleanly.
  auto after = exchange(socket, post_rpc(R"({"method":"echo","params":"ok"})"));
  EXPECT_EQ(after.body(), R"({"jsonrpc":"2.0","id":null,"result":"ok"})");
}

TEST_F(HttpServer, BodyLimitIsExactlyTwoMebibytes) {
  // A JSON string padded with spaces to the exact size.
  std::string at_limit = R"({"method":"echo","params":"x"})";
  // Trailing spaces are legal JSON white space, so the padded text is still the same echo call and
  // only its size is tested.
  at_limit.resize(MAX_BODY_BYTES, ' ');
  tcp::socket socket = connect();
  auto ok = exchange(socket, post_rpc(at_limit));
  EXPECT_EQ(ok.result_int(), 200u);

  // One byte above the limit. Each oversized request gets its own connection, since the server
  // does not keep one alive after a 413.
  std::string over = at_limit + " ";
  tcp::socket second = connect();
  auto refused = exchange(second, post_rpc(over));
  EXPECT_EQ(refused.result_int(), 413u);
  EXPECT_EQ(refused.body(), "Failed to buffer the request body: length limit exceeded");
  EXPECT_FALSE(refused.keep_alive());

  // Chunked uploads are limited the same way.
  http::request<http::string_body> chunked = post_rpc(over);
  // A chunked request declares no total length up front, so the limit has to be found by counting
  // the bytes as they arrive.
  chunked.chunked(true);
  tcp::socket third = connect();
  http::write(third, chunked);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(third, buffer, res);
  EXPECT_EQ(res.result_int(), 413u);
}

TEST_F(HttpServer, AnswersExpectContinueBeforeTheBody) {
  tcp::socket socket = connect();
  std::string body = R"({"method":"echo","params":1})";
  std::string head =
      "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Expect: 100-continue\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  // Only the headers go out here. A server that waited for the body before answering would leave
  // both sides waiting at the next read.
  asio::write(socket, asio::buffer(head));
  // Shared by both reads, so bytes of the final answer that arrive early are kept for the second
  // one.
  boost::beast::flat_buffer buffer;
  http::response<http::empty_body> interim;
  http::read(socket, buffer, interim);
  EXPECT_EQ(interim.result_int(), 100u);
  asio::write(socket, asio::buffer(body));
  http::response<http::string_body> res;
  http::read(socket, buffer, res);
  EXPECT_EQ(res.body(), R"({"jsonrpc":"2.0","id":null,"result":1})");
}

TEST_F(HttpServer, GarbageAndOversizedHeadersCloseOnlyTheirConnection) {
  for (std::string junk :
       {std::string("NOT HTTP AT ALL\r\n\r\n"),
        "GET / HTTP/1.1\r\nX: " + std::string(MAX_HEADER_BYTES, 'a') + "\r\n\r\n"}) {
    tcp::socket socket = connect();
    boost::system::error_code ec;
    // The error code is taken and ignored because the server may close while the client is still
    // writing, which must not throw here.
    asio::write(socket, asio::buffer(junk), ec);
    std::array<char, 256> scratch{};
    socket.read_some(asio::buffer(scratch), ec);  // closed by the server, perhaps after an answer
  }
  tcp::socket socket = connect();
  // A new connection is still served after both bad ones, which shows that the server itself kept
  // running.
  EXPECT_EQ(exchange(socket, post_rpc(R"({"method":"echo"})")).result_int(), 200u);
}

}  // namespace
}  // namespace rilo::rpc

namespace rilo::rpc {
namespace {

class HttpServerWithTwoConnections : public HttpServer {
 protected:
  std::size_t max_connections() const override { return 2; }
};

// Past the cap a connection is closed at once; the open ones are served, and a closed one
// frees its place.
TEST_F(HttpServerWithTwoConnections, ClosesTheConnectionPastItsCap) {
  tcp::socket first = connect();
  tcp::socket second = connect();
  // A successful connect() does not prove that the server has taken the connection yet. An answer
  // on both sockets does, so both places are in use before the third one arrives.
  EXPECT_EQ(exchange(first, post_rpc(R"({"method":"echo","params":1})")).result_int(), 200u);
  EXPECT_EQ(exchange(second, post_rpc(R"({"method":"echo","params":2})")).result_int(), 200u);
  tcp::socket third = connect();
  std::array<char, 1> byte{};
  boost::system::error_code error;
  // No request was sent, so the read can end only by the server closing. The close may show up as
  // an orderly end or as a reset, and both are accepted.
  asio::read(third, asio::buffer(byte), error);
  EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset)
      << error.message();
  first.close();
  // The server notices the close on its next read; give it a few tries.
  bool served = false;
  // At most 50 tries with 20 ms of sleep before each, about one second of sleep in total. Each
  // refused socket is closed at the end of its round.
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tcp::socket again = connect();
    boost::system::error_code write_error;
    auto req = post_rpc(R"({"method":"echo","params":3})");
    req.prepare_payload();
    // Errors are collected instead of thrown, because an attempt made before the place is free is
    // expected to fail.
    http::write(again, req, write_error);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    boost::system::error_code read_error;
    http::read(again, buffer, res, read_error);
    served = !write_error && !read_error && res.result_int() == 200u;
  }
  EXPECT_TRUE(served);
  // The second connection kept its place while the first was closed and replaced.
  EXPECT_EQ(exchange(second, post_rpc(R"({"method":"echo","params":4})")).result_int(), 200u);
}

}  // namespace
}  // namespace rilo::rpc
