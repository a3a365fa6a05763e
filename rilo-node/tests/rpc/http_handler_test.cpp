/*
 * Checks how an HTTP request becomes a response, without opening a socket. Requests are built by
 * make_request, run through answer_request against the fake service on a private io_context, and
 * reduced to an Answer for comparison. The tests cover routing, the embedded explorer files,
 * preflights, the content type rule, refusals of the body and the JSON-RPC envelope. Because
 * answer checks the cross-origin header itself, every request made here covers that too.
 */
#include "rpc/http_handler.hpp"

#include <gtest/gtest.h>

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "fake_service.hpp"
#include "rpc/embedded_file.hpp"

namespace rilo::rpc {
namespace {

// The parts most tests compare, with the whole response kept in raw for headers such as Location.
struct Answer {
  unsigned status;
  std::string content_type;
  std::string body;
  http::response<http::string_body> raw;
};

// Passing nullopt leaves the Content-Type header out, which is not the same as an empty string,
// which sets an empty one. Version 11 is how Beast writes HTTP/1.1.
BufferedRequest make_request(http::verb method, std::string target,
                             std::optional<std::string> content_type = "application/json",
                             std::string body = {}) {
  BufferedRequest request;
  request.header.method(method);
  request.header.target(target);
  request.header.version(11);
  if (content_type) request.header.set(http::field::content_type, *content_type);
  request.body = std::move(body);
  return request;
}

// Runs a single request to its end and returns the response. The service is static and shared
// between calls, which works because its handlers keep no state.
Answer answer(const BufferedRequest& request) {
  static const RpcService service = testing::fake_service();
  boost::asio::io_context io;
  auto future =
      boost::asio::co_spawn(io, answer_request(service, request), boost::asio::use_future);
  // co_spawn only queues the coroutine, so the context must run before the future is read. Calling
  // get() first would block forever, as no other thread runs this context.
  io.run();
  auto res = future.get();
  Answer a{res.result_int(), std::string(res[http::field::content_type]), res.body(), res};
  // Checked for refusals and redirects as well as for successes.
  EXPECT_EQ(res[http::field::access_control_allow_origin], "*");
  return a;
}

Answer rpc(std::string body) {
  return answer(make_request(http::verb::post, "/rpc", "application/json", std::move(body)));
}

TEST(HttpHandler, RoutesAnswer404And405WithEmptyBodies) {
  // A known path with the wrong method gives 405, while an unknown path gives 404 whatever the
  // method. The trailing slash in "/rpc/" makes it a different, unknown path.
  const std::tuple<http::verb, std::string, unsigned> cases[] = {
      {http::verb::get, "/rpc", 405},   {http::verb::post, "/health", 405},
      {http::verb::get, "/", 404},      {http::verb::post, "/rpc/", 404},
      {http::verb::delete_, "/x", 404}, {http::verb::put, "/health", 405},
  };
  for (const auto& [method, target, status] : cases) {
    Answer a = answer(make_request(method, target));
    EXPECT_EQ(a.status, status) << target;
    EXPECT_EQ(a.body, "");
  }
}

TEST(HttpHandler, StatusOfEveryMethodOnEveryPath) {
  using V = http::verb;
  // Columns: GET, HEAD, POST, PUT, DELETE (OPTIONS is always the preflight, below).
  const std::pair<std::string, std::array<unsigned, 5>> paths[] = {
      {"/health", {200, 200, 405, 405, 405}},
      {"/rpc", {405, 405, 400, 405, 405}},  // POST: an empty body is not JSON
      {"/metrics", {200, 200, 405, 405, 405}},
      {"/metrics/", {404, 404, 404, 404, 404}},
      {"/explorer", {308, 308, 405, 405, 405}},
      {"/explorer/", {200, 200, 405, 405, 405}},
      {"/explorer/index.html", {200, 200, 405, 405, 405}},
      {"/explorer/pages/home.js", {200, 200, 405, 405, 405}},
      {"/explorer/nothing.js", {404, 404, 405, 405, 405}},
      {"/explorer/../rpc", {404, 404, 405, 405, 405}},
      {"/explorer/pages/../explorer.js", {404, 404, 405, 405, 405}},
      {"/explorer/%2e%2e/health", {404, 404, 405, 405, 405}},
      {"/explorer/%2E%2E%2Frpc", {404, 404, 405, 405, 405}},
      {"/explorer//index.html", {404, 404, 405, 405, 405}},
      {"/Explorer/", {404, 404, 404, 404, 404}},
      {"/explorerx", {404, 404, 404, 404, 404}},
      {"/", {404, 404, 404, 404, 404}},
      {"/rpc/", {404, 404, 404, 404, 404}},
  };
  // The order must match the columns of the table, since the same index picks the method and its
  // expected status.
  const V methods[] = {V::get, V::head, V::post, V::put, V::delete_};
  // Under "/explorer/" the method is judged before the file, so POST gives 405 even where GET
  // gives 404. Dot segments, plain or percent-encoded, are not resolved: "/explorer/%2e%2e/health"
  // answers GET with 404, where "/health" would give 200.
  for (const auto& [path, statuses] : paths) {
    for (std::size_t i = 0; i < std::size(methods); ++i) {
      EXPECT_EQ(answer(make_request(methods[i], path)).status, statuses[i])
          << http::to_string(methods[i]) << " " << path;
    }
  }
}

TEST(HttpHandler, ExplorerFilesCarryTheirContentTypes) {
  const std::pair<std::string, std::string> cases[] = {
      {"/explorer/", "text/html; charset=utf-8"},
      {"/explorer/index.html?node=x", "text/html; charset=utf-8"},
      {"/explorer/explorer.js", "text/javascript"},
      {"/explorer/pages/block.js", "text/javascript"},
      {"/explorer/explorer.css", "text/css"},
  };
  // The requests carry no Content-Type, since only a POST to "/rpc" needs one. A query such as
  // "?node=x" plays no part in finding the file.
  for (const auto& [target, type] : cases) {
    Answer a = answer(make_request(http::verb::get, target, std::nullopt));
    EXPECT_EQ(a.status, 200u) << target;
    EXPECT_EQ(a.content_type, type) << target;
    EXPECT_FALSE(a.body.empty()) << target;
  }
  // The bytes are the folder's, unchanged.
  const EmbeddedFile* index = find_embedded_file(explorer_files(), "index.html");
  // The pointer is dereferenced below, so a missing file has to end the test here.
  ASSERT_NE(index, nullptr);
  // Building the string from pointer and size compares every byte, including zero bytes that would
  // end a C string.
  EXPECT_EQ(answer(make_request(http::verb::get, "/explorer/", std::nullopt)).body,
            std::string(reinterpret_cast<const char*>(index->bytes.data()), index->bytes.size()));
  EXPECT_TRUE(answer(make_request(http::verb::get, "/explorer/", std::nullopt))
                  .body.starts_with("<!doctype html>"));
  // The folder's address keeps the query on its way to the index.
  for (auto [target, location] :
       {std::pair{"/explorer", "/explorer/"},
        std::pair{"/explorer?node=http://h:1", "/explorer/?node=http://h:1"}}) {
    // The slash goes in before the query, not at the end of the target, so "/explorer?node=..."
    // becomes "/explorer/?node=...".
    EXPECT_EQ(answer(make_request(http::verb::get, target)).raw[http::field::location], location);
  }
}

TEST(HttpHandler, MetricsAnswerTheServiceText) {
  Answer a = answer(make_request(http::verb::get, "/metrics", std::nullopt));
  EXPECT_EQ(a.content_type, "text/plain; version=0.0.4; charset=utf-8");
  // The text passes through unchanged, including its final newline.
  EXPECT_EQ(a.body, "# TYPE up gauge\nup 1\n");
}

TEST(HttpHandler, EveryOptionsRequestIsAPreflight) {
  // "/nowhere" is answered too, although other methods get 404 for an unknown path, so OPTIONS
  // does not depend on routing. The allowed methods are the same list for each path.
  for (auto target : {"/rpc", "/health", "/nowhere", "/metrics", "/explorer/"}) {
    Answer a = answer(make_request(http::verb::options, target, std::nullopt));
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.body, "");
    EXPECT_EQ(a.raw[http::field::access_control_allow_methods], "GET,POST,OPTIONS");
    EXPECT_EQ(a.raw[http::field::access_control_allow_headers], "*");
  }
}

TEST(HttpHandler, HealthAnswersTheSortedSnapshot) {
  // HEAD gets the same body as GET at this level. The fake service adds height before chainId, so
  // the expected order shows that the members are sorted.
  for (auto method : {http::verb::get, http::verb::head}) {
    Answer a = answer(make_request(method, "/health?x=1", std::nullopt));
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.content_type, "application/json");
    EXPECT_EQ(a.body, R"({"chainId":71401,"height":3})");
  }
}

TEST(HttpHandler, ContentTypeRule) {
  // Accepted are application/json and application subtypes ending in "+json" with something before
  // the plus. Case and parameters such as the charset do not matter. "application/+json" fails
  // because nothing precedes the plus.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"application/json", true},
      {"application/json; charset=utf-8", true},
      {"Application/JSON", true},
      {"application/ld+json", true},
      {"application/vnd.api+json", true},
      {"text/json", false},
      {"application/json+ld", false},
      {"application/+json", false},
      {"text/plain", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& [type, accepted] : cases) {
    // The body is a valid request in each case, so only the content type can change the status.
    Answer a = answer(make_request(http::verb::post, "/rpc", type, R"({"method":"echo"})"));
    if (accepted) {
      EXPECT_EQ(a.status, 200u) << type.value_or("(none)");
    } else {
      EXPECT_EQ(a.status, 415u) << type.value_or("(none)");
      EXPECT_EQ(a.body, "Expected request with `Content-Type: application/json`");
      EXPECT_EQ(a.content_type, "text/plain; charset=utf-8");
    }
  }
}

TEST(HttpHandler, BodyRefusalsArePlainText) {
  // The body is left empty and only its state is set. An empty body alone would give 400, so 413
  // shows that the state is judged before parsing.
  BufferedRequest large = make_request(http::verb::post, "/rpc");
  large.body_state = BodyState::TooLarge;
  Answer too_large = answer(large);
  EXPECT_EQ(too_large.status, 413u);
  EXPECT_EQ(too_large.body, "Failed to buffer the request body: length limit exceeded");

  Answer malformed = rpc(R"({"method":)");
  EXPECT_EQ(malformed.status, 400u);
  EXPECT_TRUE(malformed.body.starts_with("Failed to parse the request body as JSON: "));
  // The fixed opening is 42 characters long, so a longer body means that the parser's own detail
  // follows it.
  EXPECT_GT(malformed.body.size(), 42u);

  // An array is valid JSON but not a request object, so it gets 422 and not the 400 of a syntax
  // error. Batches are refused this way.
  Answer batch = rpc(R"([{"method":"echo"}])");
  EXPECT_EQ(batch.status, 422u);
  EXPECT_TRUE(batch.body.starts_with("Failed to deserialize the JSON body into the target type: "));
  Answer no_method = rpc(R"({"id":1})");
  EXPECT_EQ(no_method.status, 422u);
  EXPECT_NE(no_method.body.find("method"), std::string::npos);
}

TEST(HttpHandler, EnvelopeCarriesIdAndExactlyOneOutcome) {
  // The id comes back as it was written, so 1.50 keeps its last zero. Method names are
  // case-sensitive, which makes "Echo" unknown. An exception thrown by the service becomes an
  // ordinary error response with its text after "internal error: ", and the id is kept.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"method":"echo","params":{"b":1,"a":2},"id":[1,"x"]})",
       R"({"jsonrpc":"2.0","id":[1,"x"],"result":{"a":2,"b":1}})"},
      {R"({"method":"echo"})", R"({"jsonrpc":"2.0","id":null,"result":null})"},
      {R"({"method":"fail","id":1.50})",
       R"({"jsonrpc":"2.0","id":1.50,"error":{"code":-32000,"message":"it failed"}})"},
      {R"({"method":"Echo","id":"a"})",
       R"({"jsonrpc":"2.0","id":"a","error":{"code":-32000,"message":"unknown RPC method: Echo"}})"},
      {R"({"method":"throw","id":2})",
       R"({"jsonrpc":"2.0","id":2,"error":{"code":-32000,"message":"internal error: boom"}})"},
  };
  for (const auto& [body, expected] : cases) {
    Answer a = rpc(body);
    // A failed method is still HTTP 200, because the failure is reported inside the envelope.
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.content_type, "application/json");
    EXPECT_EQ(a.body, expected);
  }
}

}  // namespace
}  // namespace rilo::rpc
