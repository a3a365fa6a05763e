/*
 * Checks both ends of a JSON-RPC exchange: turning a parsed body into a request or an exact
 * refusal text, and writing a method's outcome as a response. The two share the id, which is read
 * as arbitrary JSON and written back unchanged, while results have their members sorted.
 */
#include "rpc/envelope.hpp"

#include <gtest/gtest.h>

#include "parse_json.hpp"

namespace rilo::rpc {
namespace {

using testing::parse;

TEST(Envelope, ReadsMethodIdAndParamsIgnoringOtherMembers) {
  // A version of "1.0" is accepted, and the id keeps its member order, b before a. The repeated
  // "x" is no error because duplicates matter only for known members.
  auto req = read_jsonrpc_request(
      parse(R"({"jsonrpc":"1.0","id":{"b":1,"a":[2]},"method":"m","params":[1],"x":1,"x":2})"));
  ASSERT_TRUE(req.ok()) << req.error();
  EXPECT_EQ(req->method, "m");
  EXPECT_EQ(json::to_compact(req->id), R"({"b":1,"a":[2]})");
  EXPECT_EQ(json::to_compact(req->params), "[1]");

  // Null is accepted for jsonrpc, and absent params read as null.
  auto bare = read_jsonrpc_request(parse(R"({"method":"m","jsonrpc":null,"id":null})"));
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->id.is_null());
  EXPECT_TRUE(bare->params.is_null());
}

TEST(Envelope, RefusesBodiesThatAreNotRequests) {
  // The texts are compared in full. Repeating a known member is refused even when both values are
  // equal.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"id":1})", "missing field `method`"},
      {R"({"method":5})", "method: invalid type: integer `5`, expected a string"},
      {R"({"method":"a","method":"a"})", "duplicate field `method`"},
      {R"({"method":"a","id":1,"id":2})", "duplicate field `id`"},
      {R"({"method":"a","jsonrpc":2})", "jsonrpc: invalid type: integer `2`, expected a string"},
      {R"([{"method":"a"}])", "invalid type: sequence, expected struct JsonRpcRequest"},
      {R"("rilo_chainInfo")",
       R"(invalid type: string "rilo_chainInfo", expected struct JsonRpcRequest)"},
  };
  for (auto [body, text] : cases) {
    auto req = read_jsonrpc_request(parse(body));
    // Asserts because error() is read next, which only makes sense for a failed result.
    ASSERT_FALSE(req.ok()) << body;
    EXPECT_EQ(req.error(), text) << body;
  }
}

TEST(Envelope, WritesExactlyOneOfResultAndErrorWithSortedResults) {
  // The id keeps z before y, while the result is sorted at both levels, turning d, c into c, d
  // inside b.
  json::Value result = parse(R"({"b":{"d":1,"c":2},"a":null})");
  EXPECT_EQ(write_jsonrpc_response(parse(R"({"z":1,"y":2})"), MethodResult(result)),
            R"({"jsonrpc":"2.0","id":{"z":1,"y":2},"result":{"a":null,"b":{"c":2,"d":1}}})");
  // A null result is still written out, so the response does not lose its "result" member.
  EXPECT_EQ(write_jsonrpc_response(json::Value(), MethodResult(json::Value())),
            R"({"jsonrpc":"2.0","id":null,"result":null})");
  // The id "7" stays a string and does not become a number, and the quotes inside the message are
  // escaped.
  EXPECT_EQ(
      write_jsonrpc_response(json::Value("7"), MethodResult(make_err(std::string("bad \"x\"")))),
      R"({"jsonrpc":"2.0","id":"7","error":{"code":-32000,"message":"bad \"x\""}})");
}

}  // namespace
}  // namespace rilo::rpc
