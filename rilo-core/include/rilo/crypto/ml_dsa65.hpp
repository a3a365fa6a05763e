// ML-DSA-65 (FIPS 204, security category 3): key generation from a 32-byte seed xi, signing
// with caller-supplied randomness rnd, and verification, in the external form (message with a
// context string of at most 255 bytes, M' = 0x00 || len(ctx) || ctx || M), the internal form
// (M' given as is) and the form with a given message representative mu = H(tr || M', 64).
// Keys and signatures are the standard encodings: public key 1952 bytes, secret key 4032 bytes
// (rho || K || tr || s1 || s2 || t0), signature 3309 bytes.
// Contract: pure functions, safe on any thread. Inputs of the wrong length are rejected:
// signing returns InvalidSecretKey for a secret key that is not 4032 bytes or holds s1/s2
// coefficients outside [-4, 4]; verification returns false for any fault. Secret intermediates
// are cleared before returning, and no branch or memory index depends on secret data outside
// the standard's rejection loops.
// Two interchangeable arithmetic back ends exist: a portable one and one for AVX2 processors,
// chosen at start-up by CPU detection; select_backend lets tests and benchmarks force one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/crypto/crypto_error.hpp"

namespace rilo::crypto::ml_dsa65 {

inline constexpr std::size_t PUBLIC_KEY_BYTES = 1952;
inline constexpr std::size_t SECRET_KEY_BYTES = 4032;
inline constexpr std::size_t SIGNATURE_BYTES = 3309;
inline constexpr std::size_t SEED_BYTES = 32;
inline constexpr std::size_t RND_BYTES = 32;
inline constexpr std::size_t MU_BYTES = 64;
inline constexpr std::size_t MAX_CONTEXT_BYTES = 255;

using PublicKey = std::array<std::uint8_t, PUBLIC_KEY_BYTES>;
using SecretKey = std::array<std::uint8_t, SECRET_KEY_BYTES>;
using Signature = std::array<std::uint8_t, SIGNATURE_BYTES>;
using Seed = std::array<std::uint8_t, SEED_BYTES>;
using Rnd = std::array<std::uint8_t, RND_BYTES>;
using Mu = std::array<std::uint8_t, MU_BYTES>;

struct EncodedKeyPair {
  PublicKey public_key;
  SecretKey secret_key;
};

// ML-DSA.KeyGen_internal(xi).
EncodedKeyPair keygen_internal(const Seed& xi);

// ML-DSA.Sign (external form). rnd all zero gives the deterministic variant. A context longer
// than 255 bytes fails with KeygenOrSigningFailed.
Result<Signature, CryptoError> sign(ByteView secret_key, ByteView message, ByteView context,
                                    const Rnd& rnd);
// ML-DSA.Sign_internal with M' as given.
Result<Signature, CryptoError> sign_internal(ByteView secret_key, ByteView message_prime,
                                             const Rnd& rnd);
// ML-DSA.Sign_internal with mu given in place of H(tr || M', 64).
Result<Signature, CryptoError> sign_mu(ByteView secret_key, const Mu& mu, const Rnd& rnd);

// ML-DSA.Verify (external form); false for a context longer than 255 bytes.
bool verify(ByteView public_key, ByteView message, ByteView context, ByteView signature);
bool verify_internal(ByteView public_key, ByteView message_prime, ByteView signature);
bool verify_mu(ByteView public_key, const Mu& mu, ByteView signature);

enum class Backend { Portable, Avx2 };
bool backend_available(Backend backend);
Backend active_backend();
// Switches every later call of this process to the back end; false (and no change) when the
// processor lacks it. Meant for tests and benchmarks.
bool select_backend(Backend backend);

}  // namespace rilo::crypto::ml_dsa65
