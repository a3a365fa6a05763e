// Signing a transaction: the one place where a key pair turns a built transaction into one the
// chain verifies.
#pragma once

#include <string>
#include <variant>

#include "rilo/common/result.hpp"
#include "rilo/crypto/crypto_error.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/wire/transaction.hpp"
#include "rilo/wire/wire_error.hpp"

namespace rilo::wire {

// Why signing failed: the signing preimage does not build (WireError, as signing_preimage
// reports it) or the secret key does not sign (CryptoError, as sign_message reports it).
struct SigningError {
  std::variant<WireError, crypto::CryptoError> cause;
  bool key_failed() const { return std::holds_alternative<crypto::CryptoError>(cause); }
  // The display text of the cause, unchanged.
  std::string display() const;
};

// Sets public_key_hex to the lower-case hex of key.public_key and signature_hex to a fresh
// hedged signature of signing_preimage(tx) by key.secret_key. Does not check that the key is
// the payload's sender (apply_tx does). On refusal tx is unchanged.
Result<void, SigningError> sign_transaction(SignedTransaction& tx, const crypto::KeyPair& key);

}  // namespace rilo::wire
