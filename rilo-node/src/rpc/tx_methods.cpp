#include "rpc/tx_methods.hpp"

#include "rilo/crypto/keys.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"
#include "rpc/chain_access.hpp"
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

struct PayerView {
  std::uint64_t chain_id = 0;
  std::uint64_t nonce = 0;
  u128 balance = 0;
};

}  // namespace

asio::awaitable<MethodResult> submit_tx_method(RpcContext& ctx, const json::Value& params) {
  const json::Value* inner = find_param(params, "tx");
  auto tx = wire::transaction_from_value(inner != nullptr ? *inner : params);
  if (!tx.ok()) co_return make_err(std::move(tx).error());
  auto hash = co_await ctx.shared->submit_tx(std::move(tx).value(), true);
  if (!hash.ok()) co_return make_err(std::move(hash).error());
  co_return queued(std::move(hash).value());
}

asio::awaitable<MethodResult> faucet(RpcContext& ctx, const json::Value& params) {
  auto recipient = text_param(params, "address");
  if (!recipient) co_return make_err(missing_param("address"));
  auto answer = co_await send_faucet(*ctx.shared, std::move(*recipient), faucet_amount(params));
  co_return answer;
}

asio::awaitable<MethodResult> send_faucet(node::NodeShared& shared, std::string recipient,
                                          u128 amount) {
  if (amount == 0 || amount > FAUCET_MAX_AMOUNT_PULSE) {
    co_return make_err(std::string("faucet amount must be between 1 pulse and 50 RILO"));
  }
  const std::string& payer = shared.miner_key.address;
  PayerView view;
  {
    auto chain = co_await shared.chain.lock();
    const auto& state = committed_state(*chain);
    if (state.chain_id == MAINNET_CHAIN_ID) {
      co_return make_err(
          std::string("faucet is permanently disabled on Rilo Mainnet (chain_id=71400)"));
    }
    view.chain_id = state.chain_id;
    const std::uint64_t confirmed = state.get_nonce(payer);
    const std::uint64_t pending = co_await shared.pending_nonce_for(payer);
    view.balance = state.get_balance(payer);
    if (view.balance < saturating_add(amount, state::BASE_TX_FEE_PULSE)) {
      co_return make_err("faucet/miner treasury empty or syncing yet (bal=" +
                         wire::format_u128(view.balance) + " pulse)");
    }
    view.nonce = std::max(confirmed, pending);
  }
  auto preimage = wire::encode_transfer_binary(view.chain_id, view.nonce, payer, recipient, amount,
                                               state::BASE_TX_FEE_PULSE);
  if (!preimage.ok()) co_return make_err(preimage.error().display());
  auto signature = crypto::sign_message(preimage.value(), shared.miner_key.secret_key);
  if (!signature.ok()) co_return make_err(signature.error().display());

  wire::SignedTransaction tx;
  tx.chain_id = view.chain_id;
  tx.nonce = view.nonce;
  tx.payload = wire::Transfer{payer, recipient, wire::format_u128(amount),
                              wire::format_u128(state::BASE_TX_FEE_PULSE)};
  tx.public_key_hex = wire::to_hex(shared.miner_key.public_key);
  tx.signature_hex = wire::to_hex(signature.value());
  auto hash = co_await shared.submit_tx(std::move(tx), true);
  if (!hash.ok()) co_return make_err(std::move(hash).error());

  json::Value out = queued(std::move(hash).value());
  out.add("from", json::Value(payer));
  out.add("to", json::Value(std::move(recipient)));
  out.add("amountPulse", json::Value(wire::format_u128(amount)));
  co_return out;
}

}  // namespace rilo::rpc
