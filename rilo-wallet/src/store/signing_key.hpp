// The account key of a wallet, made from its seed with rilo_core's seeded key generation (the
// same seed gives the same key and address everywhere). The secret key is wiped when the
// object goes away and is only ever handed to rilo_core's signing.
#pragma once

#include <string>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/wire/transaction.hpp"
#include "store/secret.hpp"

namespace rilo::wallet {

class SigningKey {
 public:
  static Result<SigningKey, std::string> from_seed(const Secret32& seed);
  SigningKey(SigningKey&&) = default;
  SigningKey& operator=(SigningKey&&) = default;
  ~SigningKey();

  const std::string& address() const { return pair_.address; }
  const Bytes& public_key() const { return pair_.public_key; }
  // ML-DSA-65 signature (3309 bytes) of `message`; "signing failed: ..." on a signing fault.
  Result<Bytes, std::string> sign(ByteView message) const;
  // Fills tx's key and signature (wire::sign_transaction). Refuses with the preimage's error
  // text, or "signing failed: ..."; tx is unchanged on refusal.
  Result<void, std::string> sign_transaction(wire::SignedTransaction& tx) const;

 private:
  SigningKey() = default;
  crypto::KeyPair pair_;
};

}  // namespace rilo::wallet
