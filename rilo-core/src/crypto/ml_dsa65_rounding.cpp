// Coefficient loops over the rounding functions (AVX2 kernels when selected).
#include "ml_dsa65_rounding.hpp"

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_backend.hpp"

namespace rilo::crypto::mldsa {

// Applies the scalar rounding functions to whole polynomials, using AVX2 kernels for all but
// poly_power2round. Coefficients must be in [0, Q) on entry; poly_freeze_decompose is the
// exception, as it brings them there itself.
void poly_power2round(Poly& high, Poly& low, const Poly& a) {
  for (std::size_t i = 0; i < N; ++i) {
    const Split s = power2round(a.c[i]);
    high.c[i] = s.high;
    low.c[i] = s.low;
  }
}

void poly_decompose(Poly& high, Poly& low, const Poly& a) {
  if (avx2_selected()) return avx2::poly_decompose(high, low, a);
  for (std::size_t i = 0; i < N; ++i) {
    const Split s = decompose(a.c[i]);
    high.c[i] = s.high;
    low.c[i] = s.low;
  }
}

void poly_freeze_decompose(Poly& high, Poly& low, Poly& a) {
  if (avx2_selected()) return avx2::poly_freeze_decompose(high, low, a);
  // The caller's a is overwritten and stays frozen afterwards; decompose is exact only on [0, Q).
  poly_freeze(a);
  poly_decompose(high, low, a);
}

unsigned poly_make_hint(Poly& hint, const Poly& a, const Poly& b) {
  if (avx2_selected()) return avx2::poly_make_hint(hint, a, b);
  unsigned count = 0;
  for (std::size_t i = 0; i < N; ++i) {
    // Zero exactly when both high parts agree. High parts 3 and 5 give 6, and 6 | -6 has its top
    // bit set, so the hint is 1.
    const std::int32_t diff = high_bits(a.c[i]) ^ high_bits(b.c[i]);
    // 1 when diff != 0, computed arithmetically
    const auto bit = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(diff) | (0u - static_cast<std::uint32_t>(diff))) >> 31);
    hint.c[i] = bit;
    count += static_cast<unsigned>(bit);
  }
  return count;
}

void poly_use_hint(Poly& out, const Poly& a, const Poly& hint) {
  if (avx2_selected()) return avx2::poly_use_hint(out, a, hint);
  // Any non-zero hint coefficient counts as set.
  for (std::size_t i = 0; i < N; ++i) out.c[i] = use_hint(hint.c[i] != 0, a.c[i]);
}

}  // namespace rilo::crypto::mldsa
