// rilo_listAddressTxs: the recent transactions that concern an address, newest first.
//
// "address" (text, required, trimmed of white space, not validated), "limit" (default 30,
// 0 counts as 1, at most 100). Pending transactions first (latest admitted first, from a copy
// of the mempool taken under `mempool`), then the stored blocks from the tip down under
// `chain`, each block's transactions from last to first, until limit entries are collected.
// Each entry: txHash ("" when it cannot be computed), confirmed, blockHeight, timestamp
// (null while pending), chainId, nonce, direction (tx_direction) and payload. The blocks are
// found through the address index, so only blocks that concern the address are read.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

boost::asio::awaitable<MethodResult> list_address_txs(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
