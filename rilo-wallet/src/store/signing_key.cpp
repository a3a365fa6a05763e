#include "store/signing_key.hpp"

#include "rilo/crypto/keys.hpp"

namespace rilo::wallet {

Result<SigningKey, std::string> SigningKey::from_seed(const Secret32& seed) {
  auto pair = crypto::generate_keypair_from_seed(seed.bytes);
  if (!pair) return make_err("key generation failed: " + pair.error().display());
  SigningKey key;
  key.address_ = std::move(pair->address);
  key.public_key_ = std::move(pair->public_key);
  key.secret_key_ = std::move(pair->secret_key);
  wipe(pair->secret_key.data(), pair->secret_key.size());  // moved-from: normally empty
  return key;
}

SigningKey::~SigningKey() {
  wipe(secret_key_.data(), secret_key_.size());
}

Result<Bytes, std::string> SigningKey::sign(ByteView message) const {
  auto signature = crypto::sign_message(message, secret_key_);
  if (!signature) return make_err("signing failed: " + signature.error().display());
  return std::move(*signature);
}

}  // namespace rilo::wallet
