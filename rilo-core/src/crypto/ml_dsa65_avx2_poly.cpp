// AVX2 coefficient-wise sums and differences, pointwise products and the A-hat times vector
// sums (reduced once per coefficient from 64-bit accumulators exactly as the portable code
// does). The AVX2 path keeps to 32-byte loads and stores: a 32-byte load of data still
// pending in two 16-byte stores (as baseline-compiled loops write) waits for them to retire.
#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_reduce.hpp"

namespace rilo::crypto::mldsa::avx2 {

namespace {

// Montgomery reduction of the 64-bit sums in even and odd lanes (odd sums in the lanes'
// positions as produced from inputs shifted right by 32).
RILO_AVX2 inline __m256i reduce_sums(__m256i even, __m256i odd) {
  const __m256i q = _mm256_set1_epi32(Q);
  const __m256i qinv = _mm256_set1_epi32(static_cast<std::int32_t>(QINV));
  even = _mm256_sub_epi64(even, _mm256_mul_epi32(_mm256_mul_epu32(even, qinv), q));
  odd = _mm256_sub_epi64(odd, _mm256_mul_epi32(_mm256_mul_epu32(odd, qinv), q));
  return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}

}  // namespace

RILO_AVX2 void poly_add(Poly& r, const Poly& a, const Poly& b) {
  for (std::size_t i = 0; i < N; i += 8)
    store8(r.c + i, _mm256_add_epi32(load8(a.c + i), load8(b.c + i)));
}

RILO_AVX2 void poly_sub(Poly& r, const Poly& a, const Poly& b) {
  for (std::size_t i = 0; i < N; i += 8)
    store8(r.c + i, _mm256_sub_epi32(load8(a.c + i), load8(b.c + i)));
}

RILO_AVX2 void poly_shift_left_d(Poly& a) {
  for (std::size_t i = 0; i < N; i += 8) store8(a.c + i, _mm256_slli_epi32(load8(a.c + i), D));
}

RILO_AVX2 void poly_pointwise(Poly& r, const Poly& a, const Poly& b) {
  const __m256i qinv = _mm256_set1_epi32(static_cast<std::int32_t>(QINV));
  for (std::size_t i = 0; i < N; i += 8) {
    const __m256i y = load8(b.c + i);
    const __m256i product = montgomery_mul(load8(a.c + i), y, _mm256_mullo_epi32(y, qinv));
    store8(r.c + i, product);
  }
}

RILO_AVX2 void matrix_mul(PolyVecK& t, const Matrix& a, const PolyVecL& v) {
  for (std::size_t row = 0; row < K; ++row) {
    for (std::size_t i = 0; i < N; i += 8) {
      __m256i even = _mm256_setzero_si256();
      __m256i odd = _mm256_setzero_si256();
      for (std::size_t col = 0; col < L; ++col) {
        const __m256i x = load8(a[row].p[col].c + i);
        const __m256i y = load8(v.p[col].c + i);
        even = _mm256_add_epi64(even, _mm256_mul_epi32(x, y));
        odd = _mm256_add_epi64(
            odd, _mm256_mul_epi32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(y, 32)));
      }
      store8(t.p[row].c + i, reduce_sums(even, odd));
    }
  }
}

}  // namespace rilo::crypto::mldsa::avx2
