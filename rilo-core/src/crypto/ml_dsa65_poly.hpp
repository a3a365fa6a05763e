// Polynomials of Z_Q[X]/(X^256 + 1) as 256 signed 32-bit coefficients, vectors of them and the
// K x L matrix, with the coefficient-wise operations the three algorithms need. Functions do not
// reduce unless their name says so; bounds are stated where they matter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ml_dsa65_params.hpp"

namespace rilo::crypto::mldsa {

struct alignas(32) Poly {
  std::int32_t c[N];
};

template <std::size_t M>
struct PolyVec {
  Poly p[M];
};
using PolyVecL = PolyVec<L>;
using PolyVecK = PolyVec<K>;
using Matrix = std::array<PolyVecL, K>;  // A-hat, row by row

void poly_add(Poly& r, const Poly& a, const Poly& b);
void poly_sub(Poly& r, const Poly& a, const Poly& b);
void poly_shift_left_d(Poly& a);  // a * 2^D
void poly_reduce(Poly& a);        // reduce32 of every coefficient
void poly_freeze(Poly& a);        // every coefficient into [0, Q)

// True when every coefficient a has |a| < bound (bound <= (Q - 1) / 8; a after poly_reduce).
// Runs in time independent of the coefficients.
bool poly_norm_below(const Poly& a, std::int32_t bound);

// Pointwise product in the NTT domain: r = a o b * 2^-32, |r| < Q for |a|, |b| < 9Q.
void poly_pointwise(Poly& r, const Poly& a, const Poly& b);

// t = A o v * 2^-32 (the sum over a row is reduced once), |t| < Q for NTT-domain v.
void matrix_mul(PolyVecK& t, const Matrix& a, const PolyVecL& v);

// Pointwise product of one polynomial with each polynomial of a vector.
template <std::size_t M>
void polyvec_pointwise(PolyVec<M>& r, const Poly& c, const PolyVec<M>& v) {
  for (std::size_t i = 0; i < M; ++i) poly_pointwise(r.p[i], c, v.p[i]);
}

template <std::size_t M>
bool polyvec_norm_below(const PolyVec<M>& v, std::int32_t bound) {
  bool ok = true;
  for (std::size_t i = 0; i < M; ++i) ok &= poly_norm_below(v.p[i], bound);
  return ok;
}

}  // namespace rilo::crypto::mldsa
