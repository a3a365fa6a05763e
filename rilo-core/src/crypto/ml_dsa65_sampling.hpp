// Pseudorandom sampling from seeds: the matrix A-hat (uniform mod Q, straight into the NTT
// domain, from SHAKE128), the short vectors s1, s2 (coefficients in [-ETA, ETA], SHAKE256),
// the mask y (coefficients in (-GAMMA1, GAMMA1], SHAKE256) and the challenge c (TAU entries
// +-1, SHAKE256). The rejection loops here are the only data-dependent loops of the scheme.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ml_dsa65_params.hpp"
#include "ml_dsa65_poly.hpp"

namespace rilo::crypto::mldsa {

// Rejection-sampling kernels over a byte stream: append accepted coefficients to out[filled..]
// (up to N) and return the new fill level. Shared by the one-way and the four-way samplers.
std::size_t take_uniform(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                         std::size_t len);  // len a multiple of 3
std::size_t take_bounded(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                         std::size_t len);

// Byte counts that usually suffice for one polynomial (whole SHAKE blocks).
inline constexpr std::size_t UNIFORM_FIRST_BYTES = 5 * 168;
inline constexpr std::size_t BOUNDED_FIRST_BYTES = 2 * 136;

// One polynomial from its full seed: rho || column || row; rho' || r (two bytes);
// rho'' || nonce (two bytes).
void sample_uniform_poly(Poly& a, const std::uint8_t seed[SEED_BYTES + 2]);
void sample_bounded_poly(Poly& a, const std::uint8_t seed[66]);
void sample_mask_poly(Poly& y, const std::uint8_t seed[66]);

void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]);
void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]);
void expand_mask(PolyVecL& y, const std::uint8_t rho_second[64], std::uint16_t kappa);
void sample_in_ball(Poly& c, const std::uint8_t ctilde[CTILDE_BYTES]);

namespace portable {
void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]);
void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]);
void expand_mask(PolyVecL& y, const std::uint8_t rho_second[64], std::uint16_t kappa);
}  // namespace portable

namespace x4 {
void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]);
void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]);
void expand_mask(PolyVecL& y, const std::uint8_t rho_second[64], std::uint16_t kappa);
}  // namespace x4

}  // namespace rilo::crypto::mldsa
