// rilo_getBlockTemplate and rilo_submitBlock: work for miners outside the node.
//
// rilo_getBlockTemplate: "minerAddress" (text, optional, as sent; else the node's miner
// address). Copies the mempool (under `mempool`), then builds the candidate block on the
// committed state (under `chain`) at the current time: nonce 0, hashes for nonce 0.
// rilo_submitBlock: params itself is the block. It goes through block acceptance: a block at
// or below the tip is "block rejected or stale", a block that does not apply is
// "block apply failed: {error}", a store failure is the store's text. Not announced to peers.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

boost::asio::awaitable<MethodResult> get_block_template(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> submit_block(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
