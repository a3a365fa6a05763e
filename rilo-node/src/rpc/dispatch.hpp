// dispatch_method: the JSON-RPC method table. The name is matched exactly (byte for byte,
// case-sensitive); any other name fails with "unknown RPC method: {method}".
#pragma once

#include <boost/asio/awaitable.hpp>
#include <span>
#include <string>
#include <string_view>

#include "rpc/envelope.hpp"
#include "rpc/rpc_context.hpp"

namespace rilo::rpc {

boost::asio::awaitable<MethodResult> dispatch_method(RpcContext& ctx, const std::string& method,
                                                     const json::Value& params);

// The names of the table, in its order (for tests and the reference).
std::span<const std::string_view> method_names();

}  // namespace rilo::rpc
