// CryptoError: the closed set of failures of the crypto module, with fixed display texts.
#pragma once

#include <string>

namespace rilo::crypto {

struct CryptoError {
  enum class Kind {
    InvalidPublicKey,       // "invalid public key length or encoding"
    InvalidSecretKey,       // "invalid secret key length or encoding"
    InvalidAddress,         // "invalid rilo1 Bech32m address: {message}"
    KeygenOrSigningFailed,  // "key generation or signing failed"
  };

  Kind kind = Kind::InvalidPublicKey;
  std::string message;  // only for InvalidAddress

  static CryptoError invalid_public_key() { return {Kind::InvalidPublicKey, {}}; }
  static CryptoError invalid_secret_key() { return {Kind::InvalidSecretKey, {}}; }
  static CryptoError invalid_address(std::string msg) {
    return {Kind::InvalidAddress, std::move(msg)};
  }
  static CryptoError keygen_or_signing_failed() { return {Kind::KeygenOrSigningFailed, {}}; }

  std::string display() const;
  bool operator==(const CryptoError&) const = default;
};

}  // namespace rilo::crypto
