#include "rpc/tx_methods.hpp"

#include "rilo/state/apply_tx.hpp"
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
  return amount.ok() ? amount.value() : FAUCET_DEFAULT_AMOUNT_PULSE;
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
  const node::AccountView view = co_await node.account(payer);
  if (view.chain_id == MAINNET_CHAIN_ID) {
    co_return make_err(
        std::string("faucet is permanently disabled on Rilo Mainnet (chain_id=71400)"));
  }
  if (view.balance < saturating_add(amount, state::BASE_TX_FEE_PULSE)) {
    co_return make_err("faucet/miner treasury empty or syncing yet (bal=" +
                       wire::format_u128(view.balance) + " pulse)");
  }
  const std::uint64_t nonce = std::max(view.confirmed_nonce, view.pending_nonce);
  auto preimage = wire::encode_transfer_binary(view.chain_id, nonce, payer, recipient, amount,
                                               state::BASE_TX_FEE_PULSE);
  if (!preimage.ok()) co_return make_err(preimage.error().display());
  auto signature = node.sign_with_node_key(preimage.value());
  if (!signature.ok()) co_return make_err(std::move(signature).error());

  wire::SignedTransaction tx;
  tx.chain_id = view.chain_id;
  tx.nonce = nonce;
  tx.payload = wire::Transfer{payer, recipient, wire::format_u128(amount),
                              wire::format_u128(state::BASE_TX_FEE_PULSE)};
  tx.public_key_hex = wire::to_hex(node.node_public_key());
  tx.signature_hex = wire::to_hex(signature.value());
  auto hash = co_await node.submit_tx(std::move(tx));
  if (!hash.ok()) co_return make_err(std::move(hash).error());

  json::Value out = queued(std::move(hash).value());
  out.add("from", json::Value(payer));
  out.add("to", json::Value(std::move(recipient)));
  out.add("amountPulse", json::Value(wire::format_u128(amount)));
  co_return out;
}

}  // namespace rilo::rpc
