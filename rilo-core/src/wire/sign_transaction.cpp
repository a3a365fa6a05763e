/*
 * Signs a transaction in place: the preimage is built from the transaction, signed with the secret
 * key, and the public key and signature are then stored as hex. Both steps must succeed before
 * either field is written, so a failure leaves the transaction as it was.
 */
#include "rilo/wire/sign_transaction.hpp"

#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::wire {

std::string SigningError::display() const {
  return std::visit([](const auto& e) { return e.display(); }, cause);
}

Result<void, SigningError> sign_transaction(SignedTransaction& tx, const crypto::KeyPair& key) {
  auto message = signing_preimage(tx);
  if (!message.ok()) return make_err(SigningError{std::move(message).error()});
  auto signature = crypto::sign_message(*message, key.secret_key);
  if (!signature.ok()) return make_err(SigningError{std::move(signature).error()});
  tx.public_key_hex = to_hex(key.public_key);
  tx.signature_hex = to_hex(*signature);
  return {};
}

}  // namespace rilo::wire
