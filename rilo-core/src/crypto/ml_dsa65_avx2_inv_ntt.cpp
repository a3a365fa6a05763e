// AVX2 inverse NTT in double precision. Integer multiplies (vpmuldq) run on one pipe of the
// processors this targets while double multiplies and FMAs run on two, so the butterflies
// are done on doubles, four coefficients per register: every product of a
// coefficient (below 2^31) and a twiddle (below Q/2) is exact in a double, and
//   x * zeta mod Q = x * zeta - round(x * zeta / Q) * Q
// is formed exactly by one FMA, leaving a value of magnitude at most Q/2 + 1. The results are
// congruent to the portable transform's and within the same bounds, not the same
// representatives. Rounding is explicit (to nearest), so the bounds hold in every rounding
// mode; all values are integers, never subnormal, so timing does not depend on them.
//
// Two passes over a buffer of doubles: five layers on 32 consecutive coefficients, of which
// the two within a register are done after regrouping pairs of registers with in-lane
// shuffles, then three layers on eight registers 32 coefficients apart.
#include <array>

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_ntt.hpp"
#include "ml_dsa65_wipe.hpp"

namespace rilo::crypto::mldsa::avx2 {

namespace {

// Twiddle index of the butterfly block `block` in the layer of distance len (1..128): the
// inverse walks the forward table downwards.
constexpr std::size_t twiddle_index(std::size_t len, std::size_t block) {
  return 2 * (128 / len) - 1 - block;
}

constexpr std::int64_t centred(std::int64_t x) {
  x %= Q;
  if (x < 0) x += Q;
  return x > Q / 2 ? x - Q : x;
}

// A twiddle as a double and divided by Q (for the quotient estimate).
struct Twiddle {
  double z;
  double z_over_q;
};
constexpr Twiddle twiddle_of(std::int64_t z) {
  const auto c = static_cast<double>(centred(z));
  return {c, c / static_cast<double>(Q)};
}

// -zeta^bitrev8(m): the inverse transform's twiddles.
constexpr std::int64_t negated_zeta(std::size_t m) {
  return -detail::pow_mod(1753, detail::bit_reverse8(static_cast<unsigned>(m)), Q);
}
constexpr std::array<Twiddle, N> TWIDDLES = [] {
  std::array<Twiddle, N> t{};
  for (std::size_t m = 0; m < N; ++m) t[m] = twiddle_of(negated_zeta(m));
  return t;
}();

// 256^-1 * 2^32: the scaling (the result keeps a factor 2^32, as the portable one does),
// alone and merged with the last layer's twiddle.
constexpr std::int64_t INV_SCALE = detail::pow_mod(256, Q - 2, Q) * MONT % Q;
constexpr Twiddle SCALE = twiddle_of(INV_SCALE);
constexpr Twiddle SCALED_LAST =
    twiddle_of(centred(negated_zeta(twiddle_index(128, 0))) * INV_SCALE);

// Per-lane twiddles of the two in-register layers for pair p of registers (coefficients
// 8p..8p+7). Distance 1 works on [a0 a2 b0 b2] against [a1 a3 b1 b3] (a, b the two groups of
// four); distance 2 on [a0 a1 b0 b1] against [a2 a3 b2 b3].
struct LaneTwiddles {
  alignas(32) double dist1[32][4];
  alignas(32) double dist1_over_q[32][4];
  alignas(32) double dist2[32][4];
  alignas(32) double dist2_over_q[32][4];
};
constexpr LaneTwiddles LANES = [] {
  LaneTwiddles t{};
  for (std::size_t p = 0; p < 32; ++p) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const Twiddle d1 = TWIDDLES[twiddle_index(1, 4 * p + lane)];
      const Twiddle d2 = TWIDDLES[twiddle_index(2, 2 * p + lane / 2)];
      t.dist1[p][lane] = d1.z;
      t.dist1_over_q[p][lane] = d1.z_over_q;
      t.dist2[p][lane] = d2.z;
      t.dist2_over_q[p][lane] = d2.z_over_q;
    }
  }
  return t;
}();

#define RILO_AVX2_FMA __attribute__((target("avx2,fma")))

// x * z mod Q with |result| <= Q/2 + 1, exact for |x * z| < 2^53.
RILO_AVX2_FMA inline __m256d mul_mod(__m256d x, __m256d z, __m256d z_over_q) {
  const __m256d k =
      _mm256_round_pd(_mm256_mul_pd(x, z_over_q), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  return _mm256_fnmadd_pd(k, _mm256_set1_pd(Q), _mm256_mul_pd(x, z));
}

RILO_AVX2_FMA inline __m256d reduce(__m256d x) {
  return mul_mod(x, _mm256_set1_pd(1.0), _mm256_set1_pd(1.0 / Q));
}

// Gentleman-Sande: (a, b) -> (a + b, (a - b) * z).
RILO_AVX2_FMA inline void butterfly(__m256d& a, __m256d& b, __m256d z, __m256d z_over_q) {
  const __m256d d = _mm256_sub_pd(a, b);
  a = _mm256_add_pd(a, b);
  b = mul_mod(d, z, z_over_q);
}

// Butterflies (k, k + dist) over eight registers; pair k uses the twiddle index m_of(k).
template <typename TwiddleOf>
RILO_AVX2_FMA inline void register_layer(__m256d (&r)[8], std::size_t dist, TwiddleOf m_of) {
  for (std::size_t k = 0; k < 8; ++k) {
    if ((k & dist) != 0) continue;
    const Twiddle& t = TWIDDLES[m_of(k)];
    butterfly(r[k], r[k + dist], _mm256_broadcast_sd(&t.z), _mm256_broadcast_sd(&t.z_over_q));
  }
}

// [a0 a1 b0 b1], [a2 a3 b2 b3] -> [a0 a1 a2 a3], [b0 b1 b2 b3] (without cross-lane permutes,
// which are slow on the processors this targets).
RILO_AVX2_FMA inline void join_halves(__m256d& lo, __m256d& hi) {
  const __m256d a = _mm256_insertf128_pd(lo, _mm256_castpd256_pd128(hi), 1);
  hi = _mm256_insertf128_pd(hi, _mm256_extractf128_pd(lo, 1), 0);
  lo = a;
}

}  // namespace

// Sums double with every layer; the only coefficients that could grow past 2^31 before the
// end are those summed from the very first layer on (multiples of 32), so those are reduced
// between the passes. The scaling is merged into the last layer.
RILO_AVX2_FMA void inv_ntt_to_montgomery(Poly& a) {
  alignas(32) double buf[N];
  __m256d r[8];
  for (std::size_t g = 0; g < 8; ++g) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t p = 4 * g + i;
      const auto* in = reinterpret_cast<const __m128i*>(a.c + 8 * p);
      const __m128i x = _mm_shuffle_epi32(_mm_load_si128(in), _MM_SHUFFLE(3, 1, 2, 0));
      const __m128i y = _mm_shuffle_epi32(_mm_load_si128(in + 1), _MM_SHUFFLE(3, 1, 2, 0));
      __m256d u = _mm256_cvtepi32_pd(_mm_unpacklo_epi64(x, y));  // [a0 a2 b0 b2]
      __m256d w = _mm256_cvtepi32_pd(_mm_unpackhi_epi64(x, y));  // [a1 a3 b1 b3]
      butterfly(u, w, _mm256_load_pd(LANES.dist1[p]), _mm256_load_pd(LANES.dist1_over_q[p]));
      __m256d lo = _mm256_unpacklo_pd(u, w);  // [a0 a1 b0 b1]
      __m256d hi = _mm256_unpackhi_pd(u, w);  // [a2 a3 b2 b3]
      butterfly(lo, hi, _mm256_load_pd(LANES.dist2[p]), _mm256_load_pd(LANES.dist2_over_q[p]));
      join_halves(lo, hi);
      r[2 * i] = lo;
      r[2 * i + 1] = hi;
    }
    register_layer(r, 1, [g](std::size_t k) { return twiddle_index(4, 4 * g + k / 2); });
    register_layer(r, 2, [g](std::size_t k) { return twiddle_index(8, 2 * g + k / 4); });
    register_layer(r, 4, [g](std::size_t) { return twiddle_index(16, g); });
    r[0] = reduce(r[0]);
    for (std::size_t k = 0; k < 8; ++k) _mm256_store_pd(buf + 32 * g + 4 * k, r[k]);
  }
  const __m256d scale = _mm256_set1_pd(SCALE.z);
  const __m256d scale_over_q = _mm256_set1_pd(SCALE.z_over_q);
  const __m256d last = _mm256_set1_pd(SCALED_LAST.z);
  const __m256d last_over_q = _mm256_set1_pd(SCALED_LAST.z_over_q);
  // Results leave in whole 32-byte stores (the next kernel's 32-byte loads cannot be served
  // from two pending 16-byte stores): the even pass's halves wait in `held`.
  alignas(16) std::int32_t held[8][4];
  for (std::size_t j = 0; j < 8; ++j) {
    for (std::size_t k = 0; k < 8; ++k) r[k] = _mm256_load_pd(buf + 4 * (j + 8 * k));
    register_layer(r, 1, [](std::size_t k) { return twiddle_index(32, k / 2); });
    register_layer(r, 2, [](std::size_t k) { return twiddle_index(64, k / 4); });
    for (std::size_t k = 0; k < 4; ++k) {
      const __m256d d = _mm256_sub_pd(r[k], r[k + 4]);
      r[k] = mul_mod(_mm256_add_pd(r[k], r[k + 4]), scale, scale_over_q);
      r[k + 4] = mul_mod(d, last, last_over_q);
    }
    for (std::size_t k = 0; k < 8; ++k) {
      const __m128i v = _mm256_cvtpd_epi32(r[k]);
      auto* slot = reinterpret_cast<__m128i*>(held[k]);
      if (j % 2 == 0) {
        _mm_store_si128(slot, v);
      } else {
        _mm256_store_si256(reinterpret_cast<__m256i*>(a.c + 4 * (j - 1 + 8 * k)),
                           _mm256_set_m128i(v, _mm_load_si128(slot)));
      }
    }
  }
  // The transform also runs on secret products: leave nothing of them on the stack.
  wipe(buf);
  wipe(held);
}

}  // namespace rilo::crypto::mldsa::avx2
