// The AVX2 kernels (compiled per function for AVX2 and FMA; only called after CPU detection)
// and the helpers they share. Every kernel computes exactly what its portable counterpart
// computes, bit for bit, except the inverse NTT, whose results are congruent to the portable
// ones within the same bounds; so the two back ends are interchangeable.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ml_dsa65_poly.hpp"

#define RILO_AVX2 __attribute__((target("avx2")))

namespace rilo::crypto::mldsa::avx2 {

void ntt(Poly& a);
void inv_ntt_to_montgomery(Poly& a);
void poly_add(Poly& r, const Poly& a, const Poly& b);
void poly_sub(Poly& r, const Poly& a, const Poly& b);
void poly_shift_left_d(Poly& a);
void poly_pointwise(Poly& r, const Poly& a, const Poly& b);
void matrix_mul(PolyVecK& t, const Matrix& a, const PolyVecL& v);
void poly_reduce(Poly& a);
void poly_freeze(Poly& a);
bool poly_norm_below(const Poly& a, std::int32_t bound);
void poly_decompose(Poly& high, Poly& low, const Poly& a);
void poly_freeze_decompose(Poly& high, Poly& low, Poly& a);
unsigned poly_make_hint(Poly& hint, const Poly& a, const Poly& b);
void poly_use_hint(Poly& out, const Poly& a, const Poly& hint);
// Field packers and unpackers of the encodings (as the portable ones in ml_dsa65_packing.cpp);
// eta_unpack returns 1 when some field exceeds 2 * ETA.
void t1_pack(std::uint8_t* out, const Poly& a);
void t0_pack(std::uint8_t* out, const Poly& a);
void eta_pack(std::uint8_t* out, const Poly& a);
void z_pack(std::uint8_t* out, const Poly& a);
void t1_unpack(Poly& a, const std::uint8_t* in);
void t0_unpack(Poly& a, const std::uint8_t* in);
std::uint32_t eta_unpack(Poly& a, const std::uint8_t* in);
void z_unpack(Poly& z, const std::uint8_t* in);
// As mldsa::take_uniform and mldsa::take_bounded (same coefficients in the same order), but
// out[fill level..N) may be left holding scratch values, overwritten by later calls.
std::size_t take_uniform(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                         std::size_t len);
std::size_t take_bounded(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                         std::size_t len);

// Eight coefficients from or to a 32-byte aligned address (every Poly is aligned so).
RILO_AVX2 inline __m256i load8(const std::int32_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
RILO_AVX2 inline void store8(std::int32_t* p, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}

// Lane-wise a * b * 2^-32 mod Q in (-Q, Q), with b_qinv = b * Q^-1 mod 2^32 precomputed:
// the 64-bit products of even and odd lanes are formed separately and their high halves kept.
RILO_AVX2 inline __m256i montgomery_mul(__m256i a, __m256i b, __m256i b_qinv) {
  const __m256i q = _mm256_set1_epi32(Q);
  const __m256i a_odd = _mm256_srli_epi64(a, 32);
  const __m256i b_odd = _mm256_srli_epi64(b, 32);
  const __m256i bq_odd = _mm256_srli_epi64(b_qinv, 32);
  const __m256i t_even = _mm256_mul_epu32(a, b_qinv);  // low halves: the quotients t
  const __m256i t_odd = _mm256_mul_epu32(a_odd, bq_odd);
  const __m256i even = _mm256_sub_epi64(_mm256_mul_epi32(a, b), _mm256_mul_epi32(t_even, q));
  const __m256i odd = _mm256_sub_epi64(_mm256_mul_epi32(a_odd, b_odd), _mm256_mul_epi32(t_odd, q));
  return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}

// reduce32 on every lane. With m = t * 2^23 (the sum with its low 23 bits cleared),
// t * Q = m - m / 2^10 + m / 2^23 (Q = 2^23 - 2^13 + 1): two shifts, which run on a single pipe
// of the processors this targets, instead of three.
RILO_AVX2 inline __m256i reduce32(__m256i a) {
  const __m256i m = _mm256_and_si256(_mm256_add_epi32(a, _mm256_set1_epi32(1 << 22)),
                                     _mm256_set1_epi32(~((1 << 23) - 1)));
  const __m256i tq =
      _mm256_add_epi32(_mm256_sub_epi32(m, _mm256_srai_epi32(m, 10)), _mm256_srai_epi32(m, 23));
  return _mm256_sub_epi32(a, tq);
}

}  // namespace rilo::crypto::mldsa::avx2
