// rilo_submitTx and rilo_faucet: transactions into the mempool.
//
// rilo_submitTx reads params["tx"] (or params itself when it has no "tx" member) as a
// SignedTransaction and hands it to submit_tx (which announces it to peers); the reader's
// description or submit_tx's text is the failure.
//
// rilo_faucet pays from the node's own key: "address" (text, required, as sent) and
// "amountPulse" (a decimal string, optional "+"; anything else pays the default). send_faucet
// checks, in this order: the amount (1 pulse .. 50 RILO), the mainnet chain id, the paying
// balance (amount + fee); then takes the nonce from the committed state and the mempool (read
// together with the balance), signs the transfer with the node key and submits it.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "rilo/common/types.hpp"
#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

inline constexpr u128 FAUCET_DEFAULT_AMOUNT_PULSE = 10'000'000'000'000;
inline constexpr u128 FAUCET_MAX_AMOUNT_PULSE = 50'000'000'000'000;
inline constexpr std::uint64_t MAINNET_CHAIN_ID = 71400;
inline constexpr std::string_view MEMPOOL_QUEUED = "MEMPOOL_QUEUED";

boost::asio::awaitable<MethodResult> submit_tx_method(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> faucet(RpcNode& node, const json::Value& params);

// The faucet payment object for `recipient` (as sent), or the failure text.
boost::asio::awaitable<MethodResult> send_faucet(RpcNode& node, std::string recipient, u128 amount);

}  // namespace rilo::rpc
