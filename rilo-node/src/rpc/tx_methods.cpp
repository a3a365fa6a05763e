/*
 * Answers the JSON-RPC methods that submit a transaction, pay from the node's own key and list an
 * address's history, all through RpcNode. Both submission paths end in node.submit_tx and share
 * the queued answer; faucet only reads parameters and leaves checking, signing and submitting to
 * send_faucet. The history path gathers pending transactions before stored blocks into one JSON
 * array, whose size is the running count against the limit.
 */
#include "rpc/tx_methods.hpp"

#include <algorithm>
#include <vector>

#include "node/tx_direction.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/network.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

json::Value queued(std::string tx_hash) {
  json::Value out = json::Value::empty_object();
  out.add("txHash", json::Value(std::move(tx_hash)));
  out.add("status", json::Value(MEMPOOL_QUEUED));
  return out;
}

// "amountPulse" as a decimal string (optional "+", digits only, below 2^128), else the default.
u128 faucet_amount(const json::Value& params) {
  auto text = text_param(params, "amountPulse");
  if (!text) return FAUCET_DEFAULT_AMOUNT_PULSE;
  auto amount = wire::parse_u128_decimal(*text);
  // Text that fails to parse falls back to the default, but a parsed "0" is passed on and
  // send_faucet refuses it.
  return amount.ok() ? amount.value() : FAUCET_DEFAULT_AMOUNT_PULSE;
}

constexpr std::uint64_t HISTORY_DEFAULT = 30;
constexpr std::uint64_t HISTORY_MAX = 100;

// A null `block` marks the transaction as pending; otherwise `block` must be the one holding `tx`,
// since height and timestamp are taken from it.
json::Value entry(const wire::SignedTransaction& tx, std::string_view direction,
                  const state::Block* block) {
  auto hash = wire::tx_hash_hex(tx);
  json::Value out = json::Value::empty_object();
  out.add("txHash", json::Value(hash.ok() ? hash.value() : std::string()));
  out.add("confirmed", json::Value(block != nullptr));
  out.add("blockHeight", block ? json::Value::from_u64(block->header.height) : json::Value());
  out.add("timestamp", block ? json::Value::from_u64(block->header.timestamp) : json::Value());
  out.add("chainId", json::Value::from_u64(tx.chain_id));
  out.add("nonce", json::Value::from_u64(tx.nonce));
  out.add("direction", json::Value(direction));
  out.add("payload", wire::to_json_value(tx.payload));
  return out;
}

// Appends the entries of `txs` (walked from last to first) until `limit` are collected.
void collect(const std::vector<wire::SignedTransaction>& txs, std::string_view address,
             const state::Block* block, std::uint64_t limit, json::Value& out) {
  // The limit applies to everything already in `out`, not to this call alone, so repeated calls
  // share one quota.
  for (auto it = txs.rbegin(); it != txs.rend() && out.as_array().size() < limit; ++it) {
    if (auto direction = node::tx_direction(*it, address)) out.push(entry(*it, *direction, block));
  }
}

}  // namespace

asio::awaitable<MethodResult> submit_tx_method(RpcNode& node, const json::Value& params) {
  const json::Value* inner = find_param(params, "tx");
  auto tx = wire::transaction_from_value(inner != nullptr ? *inner : params);
  if (!tx.ok()) co_return make_err(std::move(tx).error());
  auto hash = co_await node.submit_tx(std::move(tx).value());
  if (!hash.ok()) co_return make_err(std::move(hash).error());
  co_return queued(std::move(hash).value());
}

asio::awaitable<MethodResult> faucet(RpcNode& node, const json::Value& params) {
  auto recipient = text_param(params, "address");
  if (!recipient) co_return make_err(missing_param("address"));
  co_return co_await send_faucet(node, std::move(*recipient), faucet_amount(params));
}

asio::awaitable<MethodResult> send_faucet(RpcNode& node, std::string recipient, u128 amount) {
  if (amount == 0 || amount > FAUCET_MAX_AMOUNT_PULSE) {
    co_return make_err(std::string("faucet amount must be between 1 pulse and 50 RILO"));
  }
  const std::string& payer = node.node_key_address();
  // One view supplies the chain id, balance and both nonces, so the checks and the transaction
  // rest on the same reading.
  const node::AccountView view = co_await node.account(payer);
  if (view.chain_id == state::MAINNET_CHAIN_ID) {
    co_return make_err(
        std::string("faucet is permanently disabled on Rilo Mainnet (chain_id=71400)"));
  }
  // The payer needs the fee on top of the amount; a saturating sum cannot wrap to a small number
  // and let a low balance pass.
  if (view.balance < saturating_add(amount, state::BASE_TX_FEE_PULSE)) {
    co_return make_err("faucet/miner treasury empty or syncing yet (bal=" +
                       wire::format_u128(view.balance) + " pulse)");
  }
  // Transactions still waiting use up nonces too: with confirmed 7 and pending 9 the payment takes
  // 9.
  const std::uint64_t nonce = std::max(view.confirmed_nonce, view.pending_nonce);
  wire::SignedTransaction tx;
  tx.chain_id = view.chain_id;
  tx.nonce = nonce;
  // `recipient` is copied here because the answer still needs it after submission.
  tx.payload = wire::Transfer{payer, recipient, wire::format_u128(amount),
                              wire::format_u128(state::BASE_TX_FEE_PULSE)};
  // Signing comes after every field is set, because a later change would no longer match the
  // signature.
  auto signed_tx = node.sign_with_node_key(tx);
  if (!signed_tx.ok()) co_return make_err(std::move(signed_tx).error());
  auto hash = co_await node.submit_tx(std::move(tx));
  if (!hash.ok()) co_return make_err(std::move(hash).error());

  json::Value out = queued(std::move(hash).value());
  out.add("from", json::Value(payer));
  out.add("to", json::Value(std::move(recipient)));
  out.add("amountPulse", json::Value(wire::format_u128(amount)));
  co_return out;
}

asio::awaitable<MethodResult> list_address_txs(RpcNode& node, const json::Value& params) {
  auto text = text_param(params, "address");
  if (!text) co_return make_err(missing_param("address"));
  const std::string address(trim_unicode_whitespace(*text));
  const std::uint64_t limit = std::clamp<std::uint64_t>(
      count_param(params, "limit").value_or(HISTORY_DEFAULT), 1, HISTORY_MAX);
  const auto pending = co_await node.pending_transactions();
  json::Value txs = json::Value::empty_array();
  collect(pending, address, nullptr, limit, txs);
  // collect stops at `limit`, so this cannot underflow. With limit 30 and 4 pending entries 26
  // remain; with 30 pending the stored blocks are not read.
  const std::uint64_t wanted = limit - txs.as_array().size();
  if (wanted > 0) {
    for (const auto& block : co_await node.blocks_concerning(address, wanted)) {
      // Blocks arrive whole and the last may hold more matches than wanted, so collect still cuts
      // off at `limit`.
      collect(block.txs, address, &block, limit, txs);
    }
  }
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(address));
  out.add("txs", std::move(txs));
  co_return out;
}

}  // namespace rilo::rpc
