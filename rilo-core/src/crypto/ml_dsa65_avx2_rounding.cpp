// AVX2 coefficient loops: reductions, the rounding splits, hints and the norm check, eight
// coefficients per step, with the same results as the portable functions. Multiplications by
// the constants Q = 2^23 - 2^13 + 1 and 2 * GAMMA2 = 2^19 - 2^9 are done with shifts, and the
// division in decompose is a 16-bit multiply-high, so every step takes the same time whatever
// the coefficients.
#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_rounding.hpp"

namespace rilo::crypto::mldsa::avx2 {

namespace {

RILO_AVX2 inline __m256i caddq(__m256i a) {
  const __m256i negative = _mm256_cmpgt_epi32(_mm256_setzero_si256(), a);  // not a shift
  return _mm256_add_epi32(a, _mm256_and_si256(negative, _mm256_set1_epi32(Q)));
}

// decompose on every lane (inputs in [0, Q)): the high parts in *high, the low parts returned.
// high = floor((r + GAMMA2 - 1) / 2^9 / 1023), and for the quotients below 2^15 that occur here
// floor(v / 1023) = (v * 16401) >> 24, checked over every r by the tests.
RILO_AVX2 inline __m256i decompose(__m256i r, __m256i* high) {
  static_assert(2 * GAMMA2 == 1023 << 9);
  const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(r, _mm256_set1_epi32(GAMMA2 - 1)), 9);
  __m256i h = _mm256_srli_epi32(_mm256_mulhi_epu16(v, _mm256_set1_epi32(16401)), 8);
  // h * 2 * GAMMA2 = (h * 1023) << 9, the product on the multiplier (a 16-bit multiply-add,
  // h < 2^5) to spare the single shift pipe.
  const __m256i h_times_1023 = _mm256_madd_epi16(h, _mm256_set1_epi32(1023));
  __m256i low = _mm256_sub_epi32(r, _mm256_slli_epi32(h_times_1023, 9));
  // The top class (high = 16) wraps to 0 with the low part one smaller.
  const __m256i wrap = _mm256_cmpgt_epi32(h, _mm256_set1_epi32(15));
  *high = _mm256_andnot_si256(wrap, h);
  return _mm256_add_epi32(low, wrap);
}

RILO_AVX2 inline __m256i high_bits(__m256i r) {
  __m256i high;
  decompose(r, &high);
  return high;
}

}  // namespace

RILO_AVX2 void poly_reduce(Poly& a) {
  for (std::size_t i = 0; i < N; i += 8) store8(a.c + i, reduce32(load8(a.c + i)));
}

RILO_AVX2 void poly_freeze(Poly& a) {
  for (std::size_t i = 0; i < N; i += 8) store8(a.c + i, caddq(reduce32(load8(a.c + i))));
}

RILO_AVX2 bool poly_norm_below(const Poly& a, std::int32_t bound) {
  const __m256i limit = _mm256_set1_epi32(bound - 1);
  __m256i too_big = _mm256_setzero_si256();
  for (std::size_t i = 0; i < N; i += 8) {
    too_big = _mm256_or_si256(too_big, _mm256_cmpgt_epi32(_mm256_abs_epi32(load8(a.c + i)), limit));
  }
  return _mm256_testz_si256(too_big, too_big) != 0;
}

RILO_AVX2 void poly_decompose(Poly& high, Poly& low, const Poly& a) {
  for (std::size_t i = 0; i < N; i += 8) {
    __m256i h;
    store8(low.c + i, decompose(load8(a.c + i), &h));
    store8(high.c + i, h);
  }
}

RILO_AVX2 void poly_freeze_decompose(Poly& high, Poly& low, Poly& a) {
  for (std::size_t i = 0; i < N; i += 8) {
    const __m256i r = caddq(reduce32(load8(a.c + i)));
    store8(a.c + i, r);
    __m256i h;
    store8(low.c + i, decompose(r, &h));
    store8(high.c + i, h);
  }
}

RILO_AVX2 unsigned poly_make_hint(Poly& hint, const Poly& a, const Poly& b) {
  unsigned count = 0;
  for (std::size_t i = 0; i < N; i += 8) {
    const __m256i same = _mm256_cmpeq_epi32(high_bits(load8(a.c + i)), high_bits(load8(b.c + i)));
    store8(hint.c + i, _mm256_andnot_si256(same, _mm256_set1_epi32(1)));
    count += static_cast<unsigned>(
        __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same)))));
  }
  return N - count;
}

// Hints are public (verification only).
RILO_AVX2 void poly_use_hint(Poly& out, const Poly& a, const Poly& hint) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  for (std::size_t i = 0; i < N; i += 8) {
    __m256i high;
    const __m256i low = decompose(load8(a.c + i), &high);
    const __m256i hinted = _mm256_andnot_si256(_mm256_cmpeq_epi32(load8(hint.c + i), zero), one);
    // +1 where the low part is positive, -1 where it is not (2 low - 1 is never 0), 0 unhinted
    const __m256i delta =
        _mm256_sign_epi32(hinted, _mm256_sub_epi32(_mm256_slli_epi32(low, 1), one));
    store8(out.c + i, _mm256_and_si256(_mm256_add_epi32(high, delta), _mm256_set1_epi32(15)));
  }
}

}  // namespace rilo::crypto::mldsa::avx2
