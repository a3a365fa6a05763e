// The account key of a wallet, made from its seed with rilo_core's seeded key generation (the
// same seed gives the same key and address everywhere). The secret key is wiped when the
// object goes away and is only ever handed to sign_message.
#pragma once

#include <string>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "store/secret.hpp"

namespace rilo::wallet {

class SigningKey {
 public:
  static Result<SigningKey, std::string> from_seed(const Secret32& seed);
  SigningKey(SigningKey&&) = default;
  SigningKey& operator=(SigningKey&&) = default;
  ~SigningKey();

  const std::string& address() const { return address_; }
  const Bytes& public_key() const { return public_key_; }
  // ML-DSA-65 signature (3309 bytes) of `message`.
  Result<Bytes, std::string> sign(ByteView message) const;

 private:
  SigningKey() = default;
  std::string address_;
  Bytes public_key_;
  Bytes secret_key_;
};

}  // namespace rilo::wallet
