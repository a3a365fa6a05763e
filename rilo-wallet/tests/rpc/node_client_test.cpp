// The JSON-RPC client against a small loopback HTTP server that answers what each test says.
#include "rpc/node_client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <thread>

#include "rpc/node_methods.hpp"

namespace rilo::wallet {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct Reply {
  unsigned status = 200;
  std::string body;
};

// Serves exactly one request on 127.0.0.1 with `answer`, remembering what it was sent.
class OneShotServer {
 public:
  // Port 0 makes the system pick a free port, so test runs do not collide. The acceptor is already
  // listening when the thread starts, so a client that connects before accept() runs waits in the
  // queue instead of being refused.
  explicit OneShotServer(std::function<Reply(const std::string&)> answer)
      : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    // Runs one exchange and ends. A failed accept or read returns early and leaves the public
    // strings empty. The lambda copies `answer` because the constructor's argument may be gone by
    // the time the request arrives.
    thread_ = std::thread([this, answer] {
      boost::system::error_code ec;
      tcp::socket socket(io_);
      acceptor_.accept(socket, ec);
      if (ec) return;
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, ec);
      if (ec) return;
      content_type_ = std::string(request[http::field::content_type]);
      target_ = std::string(request.target());
      body_ = request.body();
      const Reply reply = answer(body_);
      http::response<http::string_body> response{static_cast<http::status>(reply.status), 11};
      response.body() = reply.body;
      response.prepare_payload();
      http::write(socket, response, ec);
    });
  }
  // finish() may have joined already, and a second join would throw.
  ~OneShotServer() {
    if (thread_.joinable()) thread_.join();
  }

  NodeClient client() const {
    return NodeClient(*parse_rpc_url("http://127.0.0.1:" + std::to_string(port_)),
                      std::chrono::seconds(5));
  }
  // Call this once, after the request and before reading the recorded strings: the join puts the
  // thread's writes before the test's reads.
  void finish() { thread_.join(); }

  std::string content_type_, target_, body_;

 private:
  // Declared before acceptor_, which is built from it and must be destroyed first.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread thread_;
};

TEST(NodeClient, SendsAJsonRpcCallAndReturnsTheResult) {
  OneShotServer server([](const std::string&) {
    // The balance is 2^128 - 1, the largest value 128 bits hold, sent as a decimal string; a JSON
    // number read as a double would lose its low digits.
    return Reply{
        200,
        R"({"jsonrpc":"2.0","id":1,"result":{"address":"a","balancePulse":"340282366920938463463374607431768211455"}})"};
  });
  auto balance = get_balance(server.client(), "rilo1abc");
  server.finish();
  ASSERT_TRUE(balance.ok()) << balance.error();
  EXPECT_TRUE(*balance == U128_MAX);
  EXPECT_EQ(server.content_type_, "application/json");
  EXPECT_EQ(server.target_, "/rpc");
  EXPECT_EQ(
      server.body_,
      R"({"jsonrpc":"2.0","id":1,"method":"rilo_getBalance","params":{"address":"rilo1abc"}})");
}

TEST(NodeClient, FailuresBecomeTextsThatSayWhatHappened) {
  // Each expected text may be just a part of the full message. In the first case 1500000000000
  // pulse is shown as 1.5 RILO, so one RILO is 10^12 pulse. The third has a message without a hint
  // to add.
  const std::pair<Reply, const char*> cases[] = {
      {{200,
        R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"insufficient balance: have 1500000000000, need 2000000000000"}})"},
       "rilo_getBalance: insufficient balance: have 1500000000000, need 2000000000000 (the account "
       "has 1.5 RILO but this needs 2.0 RILO (amount plus fee))"},
      {{200,
        R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"channel not found: ab"}})"},
       "rilo_getBalance: channel not found: ab (no channel with that id on this chain)"},
      {{200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"something new"}})"},
       "rilo_getBalance: something new"},
      {{415, "Expected request with `Content-Type: application/json`"},
       "the node refused the request (HTTP 415): Expected request with `Content-Type: "
       "application/json`"},
      {{200, "<html>"}, "sent an answer that is not JSON-RPC"},
      {{200, R"({"jsonrpc":"2.0","id":1})"}, "sent an answer without a result"},
      {{200, R"({"jsonrpc":"2.0","id":1,"result":{"balancePulse":true}})"},
       "unexpected answer from the node: no decimal balancePulse"},
  };
  for (const auto& [reply, expected] : cases) {
    // Each server answers once, so every case needs its own. The `reply = reply` copy is needed
    // because C++17 lambdas cannot capture a structured binding by name.
    OneShotServer server([reply = reply](const std::string&) { return reply; });
    auto balance = get_balance(server.client(), "x");
    server.finish();
    ASSERT_FALSE(balance.ok()) << expected;
    EXPECT_NE(balance.error().find(expected), std::string::npos) << balance.error();
  }
}

TEST(NodeClient, AnUnreachableNodeIsNamed) {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = probe.local_endpoint().port();
  probe.close();  // nothing listens there now
  NodeClient client(*parse_rpc_url("http://127.0.0.1:" + std::to_string(port)));
  auto r = client.call("rilo_chainInfo", wire::json::Value());
  ASSERT_FALSE(r.ok());
  // rfind with start 0 can match only at the beginning, so this tests that the message starts with
  // the URL text.
  EXPECT_EQ(r.error().rfind("cannot reach the node at http://127.0.0.1:" + std::to_string(port), 0),
            0u)
      << r.error();
}

TEST(RpcUrl, HostsPortsAndPaths) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
    const char* target;
  };
  // A missing path and a bare slash both become /rpc, a missing port becomes 80, and the brackets
  // around an IPv6 host are dropped.
  const Case good[] = {
      {"http://127.0.0.1:19400", "127.0.0.1", "19400", "/rpc"},
      {"http://localhost:8080/", "localhost", "8080", "/rpc"},
      {"http://[::1]:19400/rpc", "::1", "19400", "/rpc"},
      {"http://node.example/custom", "node.example", "80", "/custom"},
  };
  for (const auto& c : good) {
    auto url = parse_rpc_url(c.text);
    ASSERT_TRUE(url.ok()) << c.text << ": " << url.error();
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
  }
  // In order: wrong scheme, no scheme, empty host, empty port, a port above 65535, port zero, a
  // port with a trailing letter, and an unclosed bracket.
  for (const char* bad : {"https://127.0.0.1:1", "127.0.0.1:19400", "http://:80", "http://h:",
                          "http://h:99999", "http://h:0", "http://h:8x", "http://[::1:80"}) {
    EXPECT_FALSE(parse_rpc_url(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace rilo::wallet
