#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"
#include "rpc/rpc_service.hpp"

namespace rilo::rpc {

// Runs the JSON-RPC method named exactly `method` (byte for byte, case-sensitive) on `node`;
// any other name fails with "unknown RPC method: {method}".
boost::asio::awaitable<MethodResult> dispatch_method(RpcNode& node, const std::string& method,
                                                     const json::Value& params);

// The HTTP service of the node: "/health" answers chain_info, "/rpc" runs dispatch_method; all
// through the one `node` held here.
std::shared_ptr<const RpcService> build_router(std::shared_ptr<RpcNode> node);

}  // namespace rilo::rpc
