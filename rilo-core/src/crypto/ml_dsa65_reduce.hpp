// Modular reductions modulo Q for 32-bit coefficients, all branch-free.
//   montgomery_reduce(a)  a * 2^-32 mod Q, in (-Q, Q) for |a| < 2^31 * Q
//   reduce32(a)           a congruent value in [-6283009, 6283008] for |a| < 2^31 - 2^22
//   caddq(a)              adds Q to a negative value
//   freeze(a)             the representative in [0, Q)
#pragma once

#include <cstdint>

#include "ml_dsa65_params.hpp"

namespace rilo::crypto::mldsa {

namespace detail {
// Q^-1 mod 2^32 by Newton's iteration (each step doubles the number of correct low bits).
constexpr std::uint32_t inverse_mod_2_32(std::uint32_t x) {
  std::uint32_t y = x;  // correct to 3 bits for odd x
  for (int i = 0; i < 5; ++i) y *= 2u - x * y;
  return y;
}
constexpr std::int64_t pow_mod(std::int64_t base, std::uint64_t exp, std::int64_t mod) {
  std::int64_t r = 1;
  base %= mod;
  while (exp != 0) {
    if (exp & 1u) r = r * base % mod;
    base = base * base % mod;
    exp >>= 1;
  }
  return r;
}
}  // namespace detail

inline constexpr std::uint32_t QINV = detail::inverse_mod_2_32(static_cast<std::uint32_t>(Q));
static_assert(QINV * static_cast<std::uint32_t>(Q) == 1u);
inline constexpr std::int64_t MONT = (std::int64_t{1} << 32) % Q;  // 2^32 mod Q

constexpr std::int32_t montgomery_reduce(std::int64_t a) {
  const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * QINV);
  return static_cast<std::int32_t>((a - static_cast<std::int64_t>(t) * Q) >> 32);
}

constexpr std::int32_t reduce32(std::int32_t a) {
  const std::int32_t t = (a + (1 << 22)) >> 23;
  return a - t * Q;
}

constexpr std::int32_t caddq(std::int32_t a) {
  return a + ((a >> 31) & Q);
}

constexpr std::int32_t freeze(std::int32_t a) {
  return caddq(reduce32(a));
}

// Returns a * b * 2^-32 mod Q.
constexpr std::int32_t montgomery_mul(std::int32_t a, std::int32_t b) {
  return montgomery_reduce(static_cast<std::int64_t>(a) * b);
}

// A value in Montgomery form (x * 2^32 mod Q), centred in (-Q/2, Q/2].
constexpr std::int32_t to_montgomery_centred(std::int64_t x) {
  std::int64_t r = ((x % Q + Q) % Q) * MONT % Q;
  if (r > Q / 2) r -= Q;
  return static_cast<std::int32_t>(r);
}

}  // namespace rilo::crypto::mldsa
