/*
 * Collects what a transaction needs before it can be built: a key from the wallet, and the chain
 * id and nonce from the node. The shorter overload unlocks the wallet and passes it to the longer
 * one, which queries the node step by step and returns the first failure. Nothing is signed or
 * submitted here.
 */
#include "commands/tx_prep.hpp"

#include "amount/amount_parse.hpp"
#include "rilo/crypto/address.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {

Result<void, std::string> check_address(const std::string& text, std::string_view role) {
  // Decoding serves only as the test; the decoded hash is dropped.
  auto decoded = crypto::address_to_hash32(text);
  if (!decoded) {
    return make_err("the " + std::string(role) + " '" + text + "' is not an address (" +
                    decoded.error().display() + ")");
  }
  return {};
}

Result<PreparedTx, std::string> prepare_signed_tx(Context& ctx, const UnlockedWallet& wallet,
                                                  u128 spend_pulse) {
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto id = chain_id(*node);  // also tells early whether the node is reachable
  if (!id) return make_err(std::move(id).error());
  if (spend_pulse != 0) {
    auto balance = get_balance(*node, wallet.address());
    if (!balance) return make_err(std::move(balance).error());
    // An exact match is enough: a balance of 7 covers a spend of 7.
    if (*balance < spend_pulse) {
      return make_err("insufficient balance: have " + display_rilo(*balance) + " RILO, need " +
                      display_rilo(spend_pulse) + " RILO (amount plus fee)");
    }
  }
  auto nonce = get_nonce(*node, wallet.address());
  if (!nonce) return make_err(std::move(nonce).error());
  // Fetched after the node requests, so a failed request returns before a key is taken out of the
  // wallet.
  auto key = wallet.signing_key();
  if (!key) return make_err(std::move(key).error());
  // Moves the client out of `node`, so the requests above must come first.
  return PreparedTx{std::move(*node), std::move(*key), *id, nonce->next};
}

Result<PreparedTx, std::string> prepare_signed_tx(Context& ctx, u128 spend_pulse) {
  auto wallet = ctx.unlock();
  if (!wallet) return make_err(std::move(wallet).error());
  return prepare_signed_tx(ctx, *wallet, spend_pulse);
}

}  // namespace rilo::wallet
