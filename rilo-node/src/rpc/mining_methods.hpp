#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

// rilo_getBlockTemplate: "minerAddress" (text, optional, as sent; else the node's): the
// candidate block at the current time, nonce 0, or the assembly error.
boost::asio::awaitable<MethodResult> get_block_template(RpcNode& node, const json::Value& params);
// rilo_submitBlock: params is the block, offered to block acceptance (announced once stored): at or
// below the tip "block rejected or stale", else the acceptance text on refusal.
boost::asio::awaitable<MethodResult> submit_block(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
