/*
 * Fills in a transaction and has it signed. The transfer helper only builds its payload, with
 * amount and fee as decimal text, and leaves the rest to the general function.
 */
#include "rilo/testing/transactions.hpp"

#include <stdexcept>

#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/sign_transaction.hpp"

namespace rilo::testing {

wire::SignedTransaction signed_tx(const crypto::KeyPair& signer, std::uint64_t chain_id,
                                  std::uint64_t nonce, wire::TxPayload payload) {
  // The public key is filled in before signing because sign_transaction writes it only on success.
  // A payload whose preimage fails would otherwise come back with no key at all.
  wire::SignedTransaction tx{
      chain_id, nonce, std::move(payload), wire::to_hex(signer.public_key), {}};
  auto signed_ok = wire::sign_transaction(tx, signer);
  // Only an unbuildable preimage may leave it unsigned; a key that cannot sign is a broken test.
  if (!signed_ok.ok() && signed_ok.error().key_failed()) {
    // A failed key throws at once, so that a test expecting a refusal cannot pass merely because
    // its transaction was never signed.
    throw std::runtime_error("test key cannot sign: " + signed_ok.error().display());
  }
  return tx;
}

wire::SignedTransaction signed_transfer(const crypto::KeyPair& from, std::uint64_t chain_id,
                                        std::uint64_t nonce, const std::string& to, u128 amount,
                                        u128 fee) {
  return signed_tx(
      from, chain_id, nonce,
      wire::Transfer{from.address, to, wire::format_u128(amount), wire::format_u128(fee)});
}

}  // namespace rilo::testing
