#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

// rilo_chainInfo: the node snapshot; params are not read.
boost::asio::awaitable<MethodResult> chain_info_method(RpcNode& node, const json::Value& params);
// rilo_syncStatus: {bestPeerHeight, height, syncing, blocksPerSecond}; syncing is
// bestPeerHeight > height, blocksPerSecond a number with one decimal (blocks from peers over
// the last 10 s); params are not read.
boost::asio::awaitable<MethodResult> sync_status_method(RpcNode& node, const json::Value& params);
// rilo_getBalance: "address" (text, required, as sent): its committed balance.
boost::asio::awaitable<MethodResult> get_balance(RpcNode& node, const json::Value& params);
// rilo_getNonce: "address" (text, required): the committed nonce and the next one counting
// the mempool, read together.
boost::asio::awaitable<MethodResult> get_nonce(RpcNode& node, const json::Value& params);
// rilo_getBlock: "height" (count, required): the stored block, or null.
boost::asio::awaitable<MethodResult> get_block(RpcNode& node, const json::Value& params);
// rilo_listBlocks: "limit" (default 15, at most 100, 0 counts as 1): blocks from the tip down.
boost::asio::awaitable<MethodResult> list_blocks(RpcNode& node, const json::Value& params);
// rilo_getTx: "txHash" (64 hex digits after normalising, any case): the pending transaction,
// else the highest stored block holding it (found through the index, as a scan from the tip
// would), else {"found": false}. Parameter failures come before any lookup.
boost::asio::awaitable<MethodResult> get_tx(RpcNode& node, const json::Value& params);
// rilo_getBlockByHash: "hash" (64 hex digits after normalising, any case): the stored block
// with that hash, or null. Fails with "missing 'hash'" or "invalid 'hash': expected 64 hex chars".
boost::asio::awaitable<MethodResult> get_block_by_hash(RpcNode& node, const json::Value& params);
// rilo_listBlockHeaders: "fromHeight" (count, required) and "count" (default 100, at most 500, 0
// lists none): {headers} ascending from fromHeight, each {difficulty, hash, height, minerAddress,
// timestamp, txCount}; heights above the tip or unreadable are left out.
boost::asio::awaitable<MethodResult> list_block_headers(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
