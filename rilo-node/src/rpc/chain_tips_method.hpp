#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

// rilo_getChainTips: every tip the node knows, the main chain's first ("status" "active"),
// then each side branch's, most work first; each {branchLength, hash, height, status, work},
// "work" the cumulative work as a decimal string (as "totalWork" in rilo_chainInfo). An empty
// array before the first block; params are not read.
boost::asio::awaitable<MethodResult> get_chain_tips(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
