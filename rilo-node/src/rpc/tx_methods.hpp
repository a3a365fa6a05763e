#pragma once

#include <boost/asio/awaitable.hpp>

#include "rilo/common/types.hpp"
#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

inline constexpr u128 FAUCET_DEFAULT_AMOUNT_PULSE = 10'000'000'000'000;
inline constexpr u128 FAUCET_MAX_AMOUNT_PULSE = 50'000'000'000'000;
inline constexpr std::string_view MEMPOOL_QUEUED = "MEMPOOL_QUEUED";

// rilo_submitTx: params["tx"] (or params itself without a "tx" member) as a transaction,
// admitted and announced; fails with the reader's description or the admission text.
boost::asio::awaitable<MethodResult> submit_tx_method(RpcNode& node, const json::Value& params);
// rilo_faucet: "address" (text, required, as sent) and "amountPulse" (a decimal string with an
// optional "+"; anything else pays the default) go to send_faucet.
boost::asio::awaitable<MethodResult> faucet(RpcNode& node, const json::Value& params);

// Pays `amount` to `recipient` from the node key, checking in this order the amount (1 pulse
// .. 50 RILO), the mainnet chain id and the paying balance (amount + fee); the nonce counts the
// mempool. The payment object, or the failure text with nothing submitted.
boost::asio::awaitable<MethodResult> send_faucet(RpcNode& node, std::string recipient, u128 amount);

// rilo_listAddressTxs: "address" (text, required, trimmed of white space, not validated) and
// "limit" (default 30, 0 counts as 1, at most 100). The pending transactions concerning it,
// latest first, then those of the stored blocks from the tip down (each block's from last to
// first), until limit entries; each with txHash ("" when it cannot be computed), confirmed,
// blockHeight and timestamp (null while pending), chainId, nonce, direction and payload.
boost::asio::awaitable<MethodResult> list_address_txs(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
