// WireError: the closed set of failures of the wire module, with fixed display texts.
// A CryptoError converts into the Crypto case wherever wire code calls crypto code.
#pragma once

#include <string>

#include "rilo/crypto/crypto_error.hpp"

namespace rilo::wire {

struct WireError {
  enum class Kind {
    Crypto,          // "crypto error: {crypto.display()}"
    InvalidHex,      // "invalid hex field: {message}"
    InvalidDecimal,  // "invalid decimal u128 field: {message}"
  };

  Kind kind = Kind::InvalidHex;
  crypto::CryptoError crypto;  // only for Crypto
  std::string message;         // for InvalidHex and InvalidDecimal

  WireError() = default;
  WireError(crypto::CryptoError e)
      : kind(Kind::Crypto), crypto(std::move(e)) {}  // NOLINT: conversion
  static WireError invalid_hex(std::string msg) {
    return WireError(Kind::InvalidHex, std::move(msg));
  }
  static WireError invalid_decimal(std::string msg) {
    return WireError(Kind::InvalidDecimal, std::move(msg));
  }

  std::string display() const;
  bool operator==(const WireError&) const = default;

 private:
  WireError(Kind k, std::string msg) : kind(k), message(std::move(msg)) {}
};

}  // namespace rilo::wire
