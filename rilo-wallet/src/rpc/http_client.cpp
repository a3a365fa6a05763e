/*
 * Splits a node URL into its parts and sends one JSON body to it as an HTTP POST. post_json relies
 * on what parse_rpc_url has checked: a host that is not empty, a numeric port and a target that
 * starts with a slash. Each request opens its own connection, and nothing is kept between calls.
 * Failures come back as text, including exceptions thrown by the networking library.
 */
#include "rpc/http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace rilo::wallet {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

// Replaces Beast's smaller default limit; a longer body makes the read fail instead of filling
// memory.
constexpr std::size_t MAX_ANSWER_BYTES = 32 * 1024 * 1024;

}  // namespace

Result<RpcUrl, std::string> parse_rpc_url(std::string_view text) {
  const std::string bad = "invalid --rpc URL '" + std::string(text) + "': ";
  constexpr std::string_view SCHEME = "http://";
  if (text.substr(0, SCHEME.size()) != SCHEME) {
    return make_err(bad + "expected http://HOST:PORT (the node speaks plain HTTP)");
  }
  std::string_view rest = text.substr(SCHEME.size());
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  RpcUrl url;
  url.text = std::string(text);
  url.target = slash == std::string_view::npos ? "/rpc" : std::string(rest.substr(slash));
  if (url.target == "/") url.target = "/rpc";
  std::string_view port;
  // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:80"
  // gives host "::1" and port "80".
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return make_err(bad + "unclosed [ in the host");
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return make_err(bad + "expected :PORT after the host");
      port = after.substr(1);
    }
  } else {
    // With no colon the position is npos, so the whole authority becomes the host and the port
    // stays empty.
    const auto colon = authority.rfind(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (url.host.empty()) return make_err(bad + "no host");
  if (port.empty() && authority.find(':') != std::string_view::npos) {
    return make_err(bad + "empty port");
  }
  url.port = port.empty() ? "80" : std::string(port);
  for (char c : url.port) {
    if (c < '0' || c > '9') return make_err(bad + "the port must be a number");
  }
  // By now the port has digits only and is not empty, so stoul cannot throw for want of a number.
  // The length test comes first and keeps huge values away from it.
  if (url.port.size() > 5 || std::stoul(url.port) > 65535 || std::stoul(url.port) == 0) {
    return make_err(bad + "the port must be between 1 and 65535");
  }
  return url;
}

Result<HttpAnswer, std::string> post_json(const RpcUrl& url, const std::string& body,
                                          std::chrono::seconds timeout) {
  const std::string unreachable = "cannot reach the node at " + url.text + ": ";
  const std::string hint = " (is rilo-node running there? name another with --rpc URL)";
  try {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    beast::error_code ec;
    auto endpoints = resolver.resolve(url.host, url.port, ec);
    // The hint is added for lookup and connection failures only; after those steps something has
    // accepted the connection.
    if (ec) return make_err(unreachable + ec.message() + hint);
    stream.expires_after(timeout);
    stream.connect(endpoints, ec);
    if (ec) return make_err(unreachable + ec.message() + hint);

    // 11 is how Beast writes HTTP version 1.1.
    http::request<http::string_body> request{http::verb::post, url.target, 11};
    request.set(http::field::host, url.host + ":" + url.port);
    request.set(http::field::content_type, "application/json");
    request.set(http::field::user_agent, "rilo-wallet");
    request.body() = body;
    // Sets Content-Length from the body, so it must follow the assignment of the body and precede
    // the write.
    request.prepare_payload();
    stream.expires_after(timeout);
    http::write(stream, request, ec);
    if (ec) return make_err(unreachable + ec.message());

    beast::flat_buffer buffer;
    // A parser is used instead of a plain response because the body limit can only be set on a
    // parser.
    http::response_parser<http::string_body> parser;
    parser.body_limit(MAX_ANSWER_BYTES);
    http::read(stream, buffer, parser, ec);
    if (ec == beast::error::timeout) {
      return make_err("the node at " + url.text + " did not answer within " +
                      std::to_string(timeout.count()) + " s");
    }
    if (ec) return make_err("bad answer from the node at " + url.text + ": " + ec.message());
    // The answer is already complete, so a failing shutdown is ignored; the other side may have
    // closed first.
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    HttpAnswer answer;
    // Any HTTP status counts as an answer here; NodeClient::call decides which ones are errors.
    answer.status = parser.get().result_int();
    answer.body = std::move(parser.get().body());
    return answer;
  } catch (const std::exception& e) {
    return make_err(unreachable + e.what());
  }
}

}  // namespace rilo::wallet
