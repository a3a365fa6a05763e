// The chain query methods: rilo_chainInfo, rilo_getBalance, rilo_getNonce, rilo_getBlock,
// rilo_listBlocks, rilo_getTx. They only read: the committed state and the store under
// `chain`, the mempool under `mempool` (rilo_getNonce takes `mempool` inside `chain`;
// rilo_getTx takes them one after the other). Parameter failures are checked before any lock.
//
// rilo_getTx answers from the transaction index instead of scanning the stored blocks from
// the tip down; the index is brought up to the tip under `chain` first, so it reports what the
// scan would: the highest block holding the hash, the first such transaction in it.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

boost::asio::awaitable<MethodResult> chain_info_method(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> get_balance(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> get_nonce(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> get_block(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> list_blocks(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> get_tx(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
