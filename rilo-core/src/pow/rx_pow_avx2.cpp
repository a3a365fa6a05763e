// AVX2 search kernel. A lane's fill phase is four interleaved chains (s[i mod 4]), so one
// register holds a lane's four state words and one step writes four consecutive words; several
// lanes are interleaved to hide the latency of the emulated 64-bit multiplications. The mix
// phase is a serial chain of dependent loads and stays scalar, interleaved across lanes.
#include <immintrin.h>

#include "rx_pow_lanes.hpp"

namespace rilo::pow::detail {

bool cpu_has_avx2() {
  return __builtin_cpu_supports("avx2");
}

namespace {

#define RILO_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

// x * m modulo 2^64 per lane, from 32-bit products (AVX2 has no 64-bit multiply).
RILO_AVX2 __m256i mul64(__m256i x, __m256i m_lo, __m256i m_hi) {
  const __m256i lo = _mm256_mul_epu32(x, m_lo);
  const __m256i cross =
      _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), m_lo), _mm256_mul_epu32(x, m_hi));
  return _mm256_add_epi64(lo, _mm256_slli_epi64(cross, 32));
}

RILO_AVX2 __m256i xor_shift(__m256i x, int shift) {
  return _mm256_xor_si256(x, _mm256_srli_epi64(x, shift));
}

struct Multipliers {
  __m256i m1_lo, m1_hi, m2_lo, m2_hi;
};

RILO_AVX2 __m256i finalize(__m256i x, const Multipliers& m) {
  x = mul64(xor_shift(x, 30), m.m1_lo, m.m1_hi);
  x = mul64(xor_shift(x, 27), m.m2_lo, m.m2_hi);
  return xor_shift(x, 31);
}

RILO_AVX2 __m256i splat(std::uint64_t v) {
  return _mm256_set1_epi64x(static_cast<long long>(v));
}

template <std::size_t N>
[[gnu::target("avx2")]] void fill_avx2(std::uint64_t* pads, LaneWords (&w)[N]) {
  const Multipliers mul{splat(SPLITMIX_MUL_1 & 0xffffffff), splat(SPLITMIX_MUL_1 >> 32),
                        splat(SPLITMIX_MUL_2 & 0xffffffff), splat(SPLITMIX_MUL_2 >> 32)};
  __m256i s[N];
  for (std::size_t n = 0; n < N; ++n)
    s[n] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w[n].s));
  // Word i of the pad uses the counter i * gamma; one register covers words i .. i + 3.
  __m256i c = _mm256_set_epi64x(static_cast<long long>(3 * POW_GAMMA),
                                static_cast<long long>(2 * POW_GAMMA),
                                static_cast<long long>(POW_GAMMA), 0);
  const __m256i c_step = splat(4 * POW_GAMMA);
  for (std::uint32_t base = 0; base < POW_SCRATCHPAD_WORDS; base += 32) {
#pragma GCC unroll 8
    for (std::uint32_t q = 0; q < 8; ++q) {
      // Word i rotates by (i mod 32) + 1.
      const long long r = 4 * q + 1;
      const __m256i left = _mm256_set_epi64x(r + 3, r + 2, r + 1, r);
      const __m256i right = _mm256_sub_epi64(splat(64), left);
      for (std::size_t n = 0; n < N; ++n) {
        const __m256i v = s[n];
        const __m256i sum = _mm256_add_epi64(c, v);
        const __m256i rot =
            _mm256_or_si256(_mm256_sllv_epi64(sum, left), _mm256_srlv_epi64(sum, right));
        const __m256i x = finalize(rot, mul);
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(pads + n * POW_SCRATCHPAD_WORDS + base + 4 * q), x);
        s[n] = _mm256_add_epi64(x, v);
      }
      c = _mm256_add_epi64(c, c_step);
    }
  }
  for (std::size_t n = 0; n < N; ++n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(w[n].s), s[n]);
}

}  // namespace

void tails_avx2(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  constexpr std::size_t N = SEARCH_LANES;
  LaneWords w[N];
  for (std::size_t n = 0; n < N; ++n) w[n] = seed_words(seeds[n]);
  fill_avx2<N>(pads, w);
  std::uint64_t a[N], b[N];
  mix_lanes<N>(pads, w, a, b);
  for (std::size_t n = 0; n < N; ++n) tails[n] = tail_bytes(w[n], a[n], b[n]);
}

}  // namespace rilo::pow::detail
