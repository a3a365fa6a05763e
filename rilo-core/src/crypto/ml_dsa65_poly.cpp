// Coefficient-wise polynomial arithmetic: portable loops (which the compiler vectorises for the
// baseline instruction set) and AVX2 kernels where that pays.
#include "ml_dsa65_poly.hpp"

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_backend.hpp"
#include "ml_dsa65_reduce.hpp"

namespace rilo::crypto::mldsa {

// Does the coefficient-wise arithmetic on polynomials, with each function handing over to an AVX2
// kernel when that back end is selected. Sums and differences are left unreduced, so magnitudes
// grow until the caller applies poly_reduce or poly_freeze. Products go through Montgomery
// reduction and carry a factor 2^-32.
void poly_add(Poly& r, const Poly& a, const Poly& b) {
  if (avx2_selected()) return avx2::poly_add(r, a, b);
  for (std::size_t i = 0; i < N; ++i) r.c[i] = a.c[i] + b.c[i];
}

void poly_sub(Poly& r, const Poly& a, const Poly& b) {
  if (avx2_selected()) return avx2::poly_sub(r, a, b);
  for (std::size_t i = 0; i < N; ++i) r.c[i] = a.c[i] - b.c[i];
}

void poly_shift_left_d(Poly& a) {
  if (avx2_selected()) return avx2::poly_shift_left_d(a);
  // Shifting as unsigned avoids signed overflow. There is no reduction, but a t1 coefficient of at
  // most 1023 gives at most 1023 * 8192 = Q - 1.
  for (auto& x : a.c) x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << D);
}

void poly_reduce(Poly& a) {
  if (avx2_selected()) return avx2::poly_reduce(a);
  for (auto& x : a.c) x = reduce32(x);
}

void poly_freeze(Poly& a) {
  if (avx2_selected()) return avx2::poly_freeze(a);
  for (auto& x : a.c) x = freeze(x);
}

bool poly_norm_below(const Poly& a, std::int32_t bound) {
  if (avx2_selected()) return avx2::poly_norm_below(a, bound);
  std::int32_t too_big = 0;
  for (const std::int32_t x : a.c) {
    const std::int32_t sign = x >> 31;
    // Absolute value without a branch: for x = -5 sign is -1, x ^ sign is 4, and subtracting -1
    // gives 5.
    const std::int32_t magnitude = (x ^ sign) - sign;
    too_big |= (bound - 1 - magnitude);  // negative exactly when magnitude >= bound
  }
  // A sign bit set by any coefficient survives the OR, so one look at the end is enough.
  return (too_big >> 31) == 0;
}

void poly_pointwise(Poly& r, const Poly& a, const Poly& b) {
  if (avx2_selected()) return avx2::poly_pointwise(r, a, b);
  for (std::size_t i = 0; i < N; ++i) r.c[i] = montgomery_mul(a.c[i], b.c[i]);
}

void matrix_mul(PolyVecK& t, const Matrix& a, const PolyVecL& v) {
  if (avx2_selected()) return avx2::matrix_mul(t, a, v);
  for (std::size_t row = 0; row < K; ++row) {
    for (std::size_t i = 0; i < N; ++i) {
      // Five products with |a| < Q and |v| < 9Q sum to less than 45 * Q^2, well under the 2^31 * Q
      // that montgomery_reduce accepts.
      std::int64_t sum = 0;
      for (std::size_t col = 0; col < L; ++col)
        sum += static_cast<std::int64_t>(a[row].p[col].c[i]) * v.p[col].c[i];
      t.p[row].c[i] = montgomery_reduce(sum);
    }
  }
}

}  // namespace rilo::crypto::mldsa
