/*
 * Turns an error's kind into its display text; only the invalid address case appends the stored
 * message.
 */
#include "rilo/crypto/crypto_error.hpp"

namespace rilo::crypto {

std::string CryptoError::display() const {
  switch (kind) {
    case Kind::InvalidPublicKey:
      return "invalid public key length or encoding";
    case Kind::InvalidSecretKey:
      return "invalid secret key length or encoding";
    case Kind::InvalidAddress:
      return "invalid rilo1 Bech32m address: " + message;
    case Kind::KeygenOrSigningFailed:
      return "key generation or signing failed";
  }
  // Reached only for a kind that no case above handles.
  return {};
}

}  // namespace rilo::crypto
