// The ML-DSA-65 parameter set and the sizes of its encodings. Everything in the ml_dsa65_*
// files is written for this one parameter set; the constants below are its only source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rilo/crypto/ml_dsa65.hpp"

namespace rilo::crypto::mldsa {

inline constexpr std::int32_t Q = 8380417;  // the prime modulus 2^23 - 2^13 + 1
inline constexpr std::size_t N = 256;       // coefficients per polynomial
inline constexpr int D = 13;                // bits dropped from t
inline constexpr std::size_t K = 6;         // rows of A
inline constexpr std::size_t L = 5;         // columns of A
inline constexpr std::int32_t ETA = 4;
inline constexpr int TAU = 49;
inline constexpr std::int32_t BETA = TAU * ETA;  // 196
inline constexpr std::int32_t GAMMA1 = 1 << 19;
inline constexpr std::int32_t GAMMA2 = (Q - 1) / 32;  // 261888
inline constexpr std::size_t OMEGA = 55;
inline constexpr std::size_t LAMBDA = 192;

inline constexpr std::size_t SEED_BYTES = 32;
inline constexpr std::size_t TR_BYTES = 64;
inline constexpr std::size_t MU_BYTES = 64;
inline constexpr std::size_t RND_BYTES = 32;
inline constexpr std::size_t CTILDE_BYTES = LAMBDA / 4;  // 48

// Packed sizes of one polynomial.
inline constexpr std::size_t T1_POLY_BYTES = N * 10 / 8;  // 320
inline constexpr std::size_t T0_POLY_BYTES = N * D / 8;   // 416
inline constexpr std::size_t ETA_POLY_BYTES = N * 4 / 8;  // 128
inline constexpr std::size_t Z_POLY_BYTES = N * 20 / 8;   // 640
inline constexpr std::size_t W1_POLY_BYTES = N * 4 / 8;   // 128

// A coefficient x of t0 is encoded as T0_OFFSET - x.
inline constexpr std::int32_t T0_OFFSET = 1 << (D - 1);

inline constexpr std::size_t PUBLIC_KEY_BYTES = SEED_BYTES + K * T1_POLY_BYTES;  // 1952
inline constexpr std::size_t SECRET_KEY_BYTES =
    2 * SEED_BYTES + TR_BYTES + (L + K) * ETA_POLY_BYTES + K * T0_POLY_BYTES;  // 4032
inline constexpr std::size_t HINT_BYTES = OMEGA + K;                           // 61
inline constexpr std::size_t SIGNATURE_BYTES =
    CTILDE_BYTES + L * Z_POLY_BYTES + HINT_BYTES;                  // 3309
inline constexpr std::size_t W1_PACKED_BYTES = K * W1_POLY_BYTES;  // 768

// The derivation above must give the sizes the public interface promises.
static_assert(PUBLIC_KEY_BYTES == ml_dsa65::PUBLIC_KEY_BYTES);
static_assert(SECRET_KEY_BYTES == ml_dsa65::SECRET_KEY_BYTES);
static_assert(SIGNATURE_BYTES == ml_dsa65::SIGNATURE_BYTES);

}  // namespace rilo::crypto::mldsa
