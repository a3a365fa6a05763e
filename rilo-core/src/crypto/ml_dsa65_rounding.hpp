// Splitting coefficients into high and low parts, and the hints that let a verifier recover
// the high bits of w from an approximation. Inputs are representatives in [0, Q). The
// functions used on secret values (power2round, decompose, high_bits, make_hint) are branch-free.
#pragma once

#include <cstdint>

#include "ml_dsa65_params.hpp"
#include "ml_dsa65_poly.hpp"

namespace rilo::crypto::mldsa {

struct Split {
  std::int32_t high;
  std::int32_t low;
};

// r = high * 2^D + low with low in (-2^(D-1), 2^(D-1)].
constexpr Split power2round(std::int32_t r) {
  const std::int32_t high = (r + (1 << (D - 1)) - 1) >> D;
  return {high, r - (high << D)};
}

// r = high * 2*GAMMA2 + low with low in (-GAMMA2, GAMMA2], except that the top class
// (high = 16) wraps to high = 0 with low reduced by one.
constexpr Split decompose(std::int32_t r) {
  constexpr std::uint32_t ALPHA = 2 * GAMMA2;
  // high = (r + GAMMA2 - 1) / ALPHA, as a multiplication so that no division instruction (whose
  // time may depend on its operands) is ever emitted; exact for every r in [0, Q).
  const std::uint64_t u = static_cast<std::uint32_t>(r) + GAMMA2 - 1;
  std::int32_t high = static_cast<std::int32_t>((u * 8396809u) >> 42);
  std::int32_t low = r - high * static_cast<std::int32_t>(ALPHA);
  const std::int32_t wrap = (15 - high) >> 31;  // all ones when high == 16
  high &= ~wrap;
  low += wrap;  // minus one when wrapping
  return {high, low};
}

constexpr std::int32_t high_bits(std::int32_t r) {
  return decompose(r).high;
}
constexpr std::int32_t low_bits(std::int32_t r) {
  return decompose(r).low;
}

// The high bits of r corrected by the hint bit (public data: verification only).
constexpr std::int32_t use_hint(bool hint, std::int32_t r) {
  const Split s = decompose(r);
  if (!hint) return s.high;
  return s.low > 0 ? (s.high + 1) & 15 : (s.high - 1) & 15;
}

// Whole-polynomial forms.
void poly_power2round(Poly& high, Poly& low, const Poly& a);
void poly_decompose(Poly& high, Poly& low, const Poly& a);
// poly_freeze(a), then poly_decompose(high, low, a), in one pass.
void poly_freeze_decompose(Poly& high, Poly& low, Poly& a);
// hint[i] = 1 where high_bits(a[i]) != high_bits(b[i]) (a, b in [0, Q)); returns the number
// of ones, without branches on the coefficients.
unsigned poly_make_hint(Poly& hint, const Poly& a, const Poly& b);
void poly_use_hint(Poly& out, const Poly& a, const Poly& hint);

}  // namespace rilo::crypto::mldsa
