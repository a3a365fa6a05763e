#include "rpc/http_handler.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "fake_service.hpp"

namespace rilo::rpc {
namespace {

struct Answer {
  unsigned status;
  std::string content_type;
  std::string body;
  http::response<http::string_body> raw;
};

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

Answer answer(const BufferedRequest& request) {
  static const RpcService service = testing::fake_service();
  boost::asio::io_context io;
  auto future =
      boost::asio::co_spawn(io, answer_request(service, request), boost::asio::use_future);
  io.run();
  auto res = future.get();
  Answer a{res.result_int(), std::string(res[http::field::content_type]), res.body(), res};
  EXPECT_EQ(res[http::field::access_control_allow_origin], "*");
  return a;
}

Answer rpc(std::string body) {
  return answer(make_request(http::verb::post, "/rpc", "application/json", std::move(body)));
}

TEST(HttpHandler, RoutesAnswer404And405WithEmptyBodies) {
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

TEST(HttpHandler, EveryOptionsRequestIsAPreflight) {
  for (auto target : {"/rpc", "/health", "/nowhere"}) {
    Answer a = answer(make_request(http::verb::options, target, std::nullopt));
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.body, "");
    EXPECT_EQ(a.raw[http::field::access_control_allow_methods], "GET,POST,OPTIONS");
    EXPECT_EQ(a.raw[http::field::access_control_allow_headers], "*");
  }
}

TEST(HttpHandler, HealthAnswersTheSortedSnapshot) {
  for (auto method : {http::verb::get, http::verb::head}) {
    Answer a = answer(make_request(method, "/health?x=1", std::nullopt));
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.content_type, "application/json");
    EXPECT_EQ(a.body, R"({"chainId":71401,"height":3})");
  }
}

TEST(HttpHandler, ContentTypeRule) {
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
  BufferedRequest large = make_request(http::verb::post, "/rpc");
  large.body_state = BodyState::TooLarge;
  Answer too_large = answer(large);
  EXPECT_EQ(too_large.status, 413u);
  EXPECT_EQ(too_large.body, "Failed to buffer the request body: length limit exceeded");

  Answer malformed = rpc(R"({"method":)");
  EXPECT_EQ(malformed.status, 400u);
  EXPECT_TRUE(malformed.body.starts_with("Failed to parse the request body as JSON: "));
  EXPECT_GT(malformed.body.size(), 42u);

  Answer batch = rpc(R"([{"method":"echo"}])");
  EXPECT_EQ(batch.status, 422u);
  EXPECT_TRUE(batch.body.starts_with("Failed to deserialize the JSON body into the target type: "));
  Answer no_method = rpc(R"({"id":1})");
  EXPECT_EQ(no_method.status, 422u);
  EXPECT_NE(no_method.body.find("method"), std::string::npos);
}

TEST(HttpHandler, EnvelopeCarriesIdAndExactlyOneOutcome) {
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
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.content_type, "application/json");
    EXPECT_EQ(a.body, expected);
  }
}

}  // namespace
}  // namespace rilo::rpc
