// Account key pairs, signing and verification (ML-DSA-65 with the empty context string).
//   generate_keypair_from_seed  xi = the first 32 bytes of SeededCryptoRng(seed), then FIPS 204
//                               key generation: the same seed gives the same keys everywhere.
//   generate_keypair_random     xi from the operating system's random source.
//   sign_message                hedged signing: fresh rnd from the operating system per call, so
//                               two signatures of one message differ. InvalidSecretKey for a key
//                               that is not 4032 bytes or does not decode; KeygenOrSigningFailed
//                               when the random source or the signing loop fails.
//   verify_signature            false for a public key other than 1952 bytes, a signature other
//                               than 3309 bytes, or a signature that does not verify; never an
//                               error.
// Free functions without shared state; safe to call from any thread at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/crypto/crypto_error.hpp"

namespace rilo::crypto {

struct KeyPair {
  std::string address;  // hash32_to_address(address_hash)
  Bytes public_key;     // 1952 bytes
  Bytes secret_key;     // 4032 bytes
  Hash32 address_hash;  // sha3_256(public_key)
};

Result<KeyPair, CryptoError> generate_keypair_from_seed(const std::array<std::uint8_t, 32>& seed);
Result<KeyPair, CryptoError> generate_keypair_random();
Result<Bytes, CryptoError> sign_message(ByteView message, ByteView secret_key);
bool verify_signature(ByteView message, ByteView signature, ByteView public_key);

}  // namespace rilo::crypto
