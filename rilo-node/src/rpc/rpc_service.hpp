// The seam between the HTTP layer and the node: what "/health", "/metrics" and "/rpc" call.
//
// build_router (router.hpp) binds it to an RpcNode; tests bind it to fakes.
// The functions run on the caller's executor and may be called concurrently.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <string>

#include "rpc/envelope.hpp"

namespace rilo::rpc {

struct RpcService {
  // The body of GET "/health".
  std::function<boost::asio::awaitable<json::Value>()> health;
  // Runs one JSON-RPC method; unknown names fail with "unknown RPC method: {method}".
  std::function<boost::asio::awaitable<MethodResult>(const std::string& method,
                                                     const json::Value& params)>
      dispatch;
  // The body of GET "/metrics" (text exposition format); without it "/metrics" is 404.
  std::function<boost::asio::awaitable<std::string>()> metrics;
};

}  // namespace rilo::rpc
