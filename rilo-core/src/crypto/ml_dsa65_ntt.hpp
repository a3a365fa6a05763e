// The number-theoretic transform over Z_Q with the 512th root of unity 1753, in the coefficient
// order of the standard (bit-reversed twiddles), with Montgomery twiddles.
//   ntt:                 input |a| < Q, output |a| < 9Q (no reduction of the sums)
//   inv_ntt_to_montgomery: input |a| < 4Q, output |a| < Q equal to INTT(a) * 2^32, so that
//                          applying it after poly_pointwise gives the plain product.
#pragma once

#include <array>
#include <cstdint>

#include "ml_dsa65_poly.hpp"
#include "ml_dsa65_reduce.hpp"

namespace rilo::crypto::mldsa {

namespace detail {
constexpr unsigned bit_reverse8(unsigned m) {
  unsigned r = 0;
  for (int i = 0; i < 8; ++i) r |= ((m >> i) & 1u) << (7 - i);
  return r;
}
constexpr std::array<std::int32_t, N> make_zetas() {
  std::array<std::int32_t, N> z{};
  for (unsigned m = 0; m < N; ++m) z[m] = to_montgomery_centred(pow_mod(1753, bit_reverse8(m), Q));
  return z;
}
}  // namespace detail

// zeta^bitrev8(m) * 2^32 mod Q, centred.
inline constexpr std::array<std::int32_t, N> ZETAS = detail::make_zetas();
// ZETAS[m] * Q^-1 mod 2^32: lets the Montgomery quotient be computed beside the product.
inline constexpr std::array<std::int32_t, N> ZETAS_QINV = [] {
  std::array<std::int32_t, N> z{};
  for (std::size_t m = 0; m < N; ++m)
    z[m] = static_cast<std::int32_t>(static_cast<std::uint32_t>(ZETAS[m]) * QINV);
  return z;
}();

// zeta * b * 2^-32 mod Q in (-Q, Q), given zeta_qinv = zeta * Q^-1 mod 2^32.
constexpr std::int32_t twiddle_mul(std::int32_t zeta, std::int32_t zeta_qinv, std::int32_t b) {
  const std::int64_t product = static_cast<std::int64_t>(zeta) * b;
  const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(zeta_qinv) *
                                           static_cast<std::uint32_t>(b));
  return static_cast<std::int32_t>((product - static_cast<std::int64_t>(t) * Q) >> 32);
}
// 256^-1 * 2^64 mod Q: the final scaling of the inverse transform (leaves one factor 2^32).
inline constexpr std::int32_t INV_NTT_SCALE =
    to_montgomery_centred(detail::pow_mod(256, Q - 2, Q) * MONT % Q);

void ntt(Poly& a);
void inv_ntt_to_montgomery(Poly& a);

template <std::size_t M>
void polyvec_ntt(PolyVec<M>& v) {
  for (auto& p : v.p) ntt(p);
}
template <std::size_t M>
void polyvec_inv_ntt(PolyVec<M>& v) {
  for (auto& p : v.p) inv_ntt_to_montgomery(p);
}

namespace portable {
void ntt(Poly& a);
void inv_ntt_to_montgomery(Poly& a);
}  // namespace portable

}  // namespace rilo::crypto::mldsa
