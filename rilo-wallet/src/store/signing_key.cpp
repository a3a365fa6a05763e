/*
 * Makes a key pair from a seed, signs messages and transactions with it, and turns the signing
 * library's errors into text. The default constructor is private, so outside code starts from
 * from_seed.
 */
#include "store/signing_key.hpp"

#include "rilo/wire/sign_transaction.hpp"

namespace rilo::wallet {

Result<SigningKey, std::string> SigningKey::from_seed(const Secret32& seed) {
  auto pair = crypto::generate_keypair_from_seed(seed.bytes);
  if (!pair) return make_err("key generation failed: " + pair.error().display());
  SigningKey key;
  key.pair_ = std::move(*pair);
  wipe(pair->secret_key.data(), pair->secret_key.size());  // moved-from: normally empty
  return key;
}

SigningKey::~SigningKey() {
  // wipe skips size 0, so this also works for a moved-from key whose secret bytes are gone.
  wipe(pair_.secret_key.data(), pair_.secret_key.size());
}

Result<Bytes, std::string> SigningKey::sign(ByteView message) const {
  auto signature = crypto::sign_message(message, pair_.secret_key);
  if (!signature) return make_err("signing failed: " + signature.error().display());
  return std::move(*signature);
}

Result<void, std::string> SigningKey::sign_transaction(wire::SignedTransaction& tx) const {
  auto signed_ok = wire::sign_transaction(tx, pair_);
  if (signed_ok.ok()) return {};
  const wire::SigningError& e = signed_ok.error();
  // Only a fault of the key gets the prefix; other refusals keep their own text.
  return make_err(e.key_failed() ? "signing failed: " + e.display() : e.display());
}

}  // namespace rilo::wallet
