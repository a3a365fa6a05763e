// AVX2 forward NTT on 32-bit integers, bit for bit the portable one: the layers with
// butterflies 8 or more coefficients apart work on whole vectors with a broadcast twiddle; for
// the last three layers each group of eight vectors is transposed so that every lane holds one
// 8-coefficient block, the butterflies run between vectors with per-lane twiddles, and the
// group is transposed back.
#include <array>

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_ntt.hpp"

namespace rilo::crypto::mldsa::avx2 {

namespace {

// Twiddle index of the butterfly block `block` in the layer of distance len (1..128).
constexpr std::size_t twiddle_index(std::size_t len, std::size_t block) {
  return 128 / len + block;
}

// Per-lane twiddles of the last three layers, for group g (blocks 8g..8g+7 of 8 coefficients):
// slot 0 for distance 4, slots 1-2 for distance 2 (first and second half of a block),
// slots 3-6 for distance 1.
struct LaneTwiddles {
  alignas(32) std::int32_t zeta[4][7][8];
  alignas(32) std::int32_t zeta_qinv[4][7][8];
};

constexpr LaneTwiddles make_lane_twiddles() {
  LaneTwiddles t{};
  for (std::size_t g = 0; g < 4; ++g) {
    for (std::size_t lane = 0; lane < 8; ++lane) {
      const std::size_t block = 8 * g + lane;
      const std::size_t slots[7][2] = {{4, block},        {2, 2 * block},     {2, 2 * block + 1},
                                       {1, 4 * block},    {1, 4 * block + 1}, {1, 4 * block + 2},
                                       {1, 4 * block + 3}};
      for (std::size_t s = 0; s < 7; ++s) {
        const std::size_t m = twiddle_index(slots[s][0], slots[s][1]);
        t.zeta[g][s][lane] = ZETAS[m];
        t.zeta_qinv[g][s][lane] = ZETAS_QINV[m];
      }
    }
  }
  return t;
}

constexpr LaneTwiddles LANES = make_lane_twiddles();

RILO_AVX2 inline void transpose8(__m256i* v) {
  __m256i t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm256_unpacklo_epi32(v[2 * i], v[2 * i + 1]);
    t[2 * i + 1] = _mm256_unpackhi_epi32(v[2 * i], v[2 * i + 1]);
  }
  for (int i = 0; i < 2; ++i) {
    u[4 * i + 0] = _mm256_unpacklo_epi64(t[4 * i + 0], t[4 * i + 2]);
    u[4 * i + 1] = _mm256_unpackhi_epi64(t[4 * i + 0], t[4 * i + 2]);
    u[4 * i + 2] = _mm256_unpacklo_epi64(t[4 * i + 1], t[4 * i + 3]);
    u[4 * i + 3] = _mm256_unpackhi_epi64(t[4 * i + 1], t[4 * i + 3]);
  }
  // Swapping 128-bit halves by insert and extract: cross-lane permutes are slow on the
  // processors this targets.
  for (int i = 0; i < 4; ++i) {
    v[i] = _mm256_inserti128_si256(u[i], _mm256_castsi256_si128(u[i + 4]), 1);
    v[i + 4] = _mm256_inserti128_si256(u[i + 4], _mm256_extracti128_si256(u[i], 1), 0);
  }
}

RILO_AVX2 inline void butterfly(__m256i& a, __m256i& b, __m256i zeta, __m256i zeta_qinv) {
  const __m256i t = montgomery_mul(b, zeta, zeta_qinv);
  b = _mm256_sub_epi32(a, t);
  a = _mm256_add_epi32(a, t);
}

// Butterflies between coefficients k and k + dist (dist = 4, 2, 1) inside every lane's block,
// in the transposed view where vector k holds coefficient k of each block.
RILO_AVX2 inline void lane_layer(__m256i* v, std::size_t g, std::size_t dist,
                                 std::size_t first_slot) {
  for (std::size_t k = 0; k < 8; ++k) {
    if ((k & dist) != 0) continue;
    const std::size_t slot = first_slot + k / (2 * dist);
    butterfly(v[k], v[k + dist], load8(LANES.zeta[g][slot]), load8(LANES.zeta_qinv[g][slot]));
  }
}

// Butterflies (k, k + dist) over eight registers; pair k uses the broadcast twiddle m_of(k).
template <typename TwiddleOf>
RILO_AVX2 inline void register_layer(__m256i (&r)[8], std::size_t dist, TwiddleOf m_of) {
  for (std::size_t k = 0; k < 8; ++k) {
    if ((k & dist) != 0) continue;
    const std::size_t m = m_of(k);
    butterfly(r[k], r[k + dist], _mm256_set1_epi32(ZETAS[m]), _mm256_set1_epi32(ZETAS_QINV[m]));
  }
}

// The vectors v[first], v[first + stride], ... (eight of them) into and out of registers.
RILO_AVX2 inline void gather(__m256i (&r)[8], const __m256i* v, std::size_t first,
                             std::size_t stride) {
  for (std::size_t k = 0; k < 8; ++k) r[k] = v[first + k * stride];
}
RILO_AVX2 inline void scatter(__m256i* v, const __m256i (&r)[8], std::size_t first,
                              std::size_t stride) {
  for (std::size_t k = 0; k < 8; ++k) v[first + k * stride] = r[k];
}

}  // namespace

// Two passes over memory: layers 128, 64, 32 on vectors j, j+4, ..., j+28; then per group of
// eight consecutive vectors layers 16 and 8, and the three in-vector layers transposed.
RILO_AVX2 void ntt(Poly& a) {
  auto* v = reinterpret_cast<__m256i*>(a.c);
  __m256i r[8];
  for (std::size_t j = 0; j < 4; ++j) {
    gather(r, v, j, 4);
    register_layer(r, 4, [](std::size_t) { return twiddle_index(128, 0); });
    register_layer(r, 2, [](std::size_t k) { return twiddle_index(64, k / 4); });
    register_layer(r, 1, [](std::size_t k) { return twiddle_index(32, k / 2); });
    scatter(v, r, j, 4);
  }
  for (std::size_t g = 0; g < 4; ++g) {
    gather(r, v, 8 * g, 1);
    register_layer(r, 2, [g](std::size_t k) { return twiddle_index(16, 2 * g + k / 4); });
    register_layer(r, 1, [g](std::size_t k) { return twiddle_index(8, 4 * g + k / 2); });
    transpose8(r);
    lane_layer(r, g, 4, 0);
    lane_layer(r, g, 2, 1);
    lane_layer(r, g, 1, 3);
    transpose8(r);
    scatter(v, r, 8 * g, 1);
  }
}

}  // namespace rilo::crypto::mldsa::avx2
