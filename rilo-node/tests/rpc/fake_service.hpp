// A stand-in for the node behind the HTTP layer: "/health" answers a fixed object, "/metrics"
// one gauge,
// "echo" returns its params, "fail" fails, "throw" throws, everything else is unknown.
#pragma once

#include <stdexcept>

#include "rpc/rpc_service.hpp"

namespace rilo::rpc::testing {

inline RpcService fake_service() {
  RpcService service;
  service.health = []() -> boost::asio::awaitable<json::Value> {
    json::Value info = json::Value::empty_object();
    info.add("height", json::Value::from_u64(3));
    info.add("chainId", json::Value::from_u64(71401));
    co_return info;
  };
  service.dispatch = [](const std::string& method,
                        const json::Value& params) -> boost::asio::awaitable<MethodResult> {
    if (method == "echo") co_return params;
    if (method == "fail") co_return make_err(std::string("it failed"));
    if (method == "throw") throw std::runtime_error("boom");
    co_return make_err(unknown_method(method));
  };
  service.metrics = []() -> boost::asio::awaitable<std::string> {
    co_return "# TYPE up gauge\nup 1\n";
  };
  return service;
}

}  // namespace rilo::rpc::testing
