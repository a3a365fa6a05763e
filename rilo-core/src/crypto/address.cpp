/*
 * Converts 32-byte hashes to Bech32m addresses and back, and derives an address from a public key
 * by hashing it with SHA3-256. Decoding reverses encoding: text to five-bit values, prefix check,
 * then values to bytes.
 */
#include "rilo/crypto/address.hpp"

#include <algorithm>

#include "rilo/crypto/bech32m.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/ml_dsa65.hpp"

namespace rilo::crypto {

Result<std::string, CryptoError> hash32_to_address(const Hash32& hash) {
  auto encoded = bech32m_encode(ADDRESS_HRP, to_five_bit(hash));
  if (!encoded) return make_err(CryptoError::invalid_address(std::move(encoded).error()));
  return std::move(encoded).value();
}

Result<Hash32, CryptoError> address_to_hash32(std::string_view address) {
  auto decoded = bech32m_decode(address);
  if (!decoded) {
    return make_err(CryptoError::invalid_address(
        decoded.error() == Bech32mFault::Parse ? "parse failed" : "invalid checksum"));
  }
  if (decoded->hrp != ADDRESS_HRP) {
    return make_err(
        CryptoError::invalid_address("expected 'rilo' hrp, got '" + decoded->hrp + "'"));
  }
  const Bytes bytes = from_five_bit(decoded->values);
  // Only 52 values pass: 52 * 5 = 260 bits hold 32 whole bytes, while 51 give 31 and 53 give 33.
  if (bytes.size() != 32) {
    return make_err(
        CryptoError::invalid_address("expected 32 bytes, got " + std::to_string(bytes.size())));
  }
  Hash32 out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

Result<std::string, CryptoError> derive_address_from_pubkey(ByteView public_key) {
  // Checked before hashing, because a key of any size would hash to a well-formed address.
  if (public_key.size() != ml_dsa65::PUBLIC_KEY_BYTES)
    return make_err(CryptoError::invalid_public_key());
  return hash32_to_address(sha3_256(public_key));
}

}  // namespace rilo::crypto
