// Account addresses: the SHA3-256 digest of an ML-DSA-65 public key as a Bech32m string with
// the human-readable part "rilo" (63 characters, "rilo1" + 52 data + 6 checksum characters),
// always written in lower case. Errors are CryptoError values; InvalidAddress carries one of
// "parse failed", "invalid checksum", "expected 'rilo' hrp, got '<hrp>'" or
// "expected 32 bytes, got <n>", found in that order (trailing bits below a byte are ignored).
//   derive_address_from_pubkey  any 1952 bytes (not otherwise checked), else InvalidPublicKey.
// Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/crypto/crypto_error.hpp"

namespace rilo::crypto {

inline constexpr std::string_view ADDRESS_HRP = "rilo";

Result<std::string, CryptoError> hash32_to_address(const Hash32& hash);
Result<Hash32, CryptoError> address_to_hash32(std::string_view address);
Result<std::string, CryptoError> derive_address_from_pubkey(ByteView public_key);

}  // namespace rilo::crypto
