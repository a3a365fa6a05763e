// The JSON-RPC methods over a small in-memory node: `call` runs one method through the
// router's table on the real node (node_rpc) and gives its answer as sorted JSON text, or its
// failure text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rpc/node_rpc.hpp"
#include "rpc/router.hpp"
#include "test_node.hpp"

namespace rilo::rpc::testing {

using node::testing::hash_of;
using node::testing::signed_transfer;
using node::testing::test_key;

inline constexpr u128 ONE_RILO = 1'000'000'000'000;

struct RpcTestNode : node::testing::NodeFixture {
  using NodeFixture::NodeFixture;

  // The answer of `method` with `params` (JSON text; "" gives null).
  Result<std::string, std::string> call(const std::string& method, std::string_view params = "") {
    wire::json::Value value;
    if (!params.empty()) {
      auto parsed = wire::json::parse(params);
      EXPECT_TRUE(parsed.ok()) << params;
      if (parsed.ok()) value = std::move(parsed).value();
    }
    auto answer = run(dispatch_method(*rpc, method, value));
    if (!answer.ok()) return make_err(std::move(answer).error());
    return wire::json::to_sorted(answer.value());
  }
  // The failure text of a call expected to fail ("" when it succeeded).
  std::string failure(const std::string& method, std::string_view params = "") {
    auto answer = call(method, params);
    EXPECT_FALSE(answer.ok()) << method << " answered " << answer.value();
    return answer.ok() ? std::string() : answer.error();
  }
  // The answer of a call expected to succeed ("" when it failed).
  std::string answer(const std::string& method, std::string_view params = "") {
    auto answer = call(method, params);
    EXPECT_TRUE(answer.ok()) << method << " failed: " << answer.error();
    return answer.ok() ? answer.value() : std::string();
  }

  std::shared_ptr<RpcNode> rpc = node_rpc(ptr());
};

// JSON text of a string.
inline std::string json_text(std::string_view text) {
  std::string out;
  wire::json::append_quoted(out, text);
  return out;
}

}  // namespace rilo::rpc::testing
