// Internal: the fill phase in vectors of 64-bit elements. A lane's fill is four interleaved
// chains (word i continues chain i mod 4), so four elements hold one lane's chains and one step
// writes four consecutive words of each lane in the vector: a 4 x 64-bit vector carries one lane,
// an 8 x 64-bit vector two side by side. Written with the compiler's generic vector extension,
// so the same source is compiled for any target: baseline x86-64 (where it is tested on every
// machine), AVX2 and AVX-512 (native 64-bit multiplies and rotates, and registers wide enough
// for two lanes: every chain step waits on two multiplies, so more chains in flight pay).
#pragma once

#include <cstring>

#include "rx_pow_lanes.hpp"

namespace rilo::pow::detail {

using U64x4 = std::uint64_t __attribute__((vector_size(32)));
using U64x8 = std::uint64_t __attribute__((vector_size(64)));

// Element i of v = first + (i mod 4) * step: one value per chain, repeated for each lane. (An
// out-parameter, since a vector returned by value would have another calling convention in the
// baseline build.)
template <typename Vec>
RILO_POW_INLINE void per_chain(Vec& v, std::uint64_t first, std::uint64_t step) {
#pragma GCC unroll 8
  for (std::size_t i = 0; i < sizeof(Vec) / 8; ++i) v[i] = first + (i % 4) * step;
}

// Products by a constant with the vector's own 64-bit multiply (native with AVX-512DQ, emulated
// by the compiler otherwise).
struct PlainProduct {
  template <std::uint64_t C, typename Vec>
  RILO_POW_INLINE static void multiply(Vec& x) {
    x *= C;
  }
};

// Nothing to run beside the fill.
struct NothingBeside {
  RILO_POW_INLINE void operator()() const {}
};

// Same results as fill_lanes<N>; the chains carry t_k = c_i + s[k] the same way. Product says
// how the finalizer multiplies; `beside()` runs twice every 32 words, for work that the fill's
// chains leave room for (it must not touch the lanes' pads).
template <typename Vec, std::size_t N, typename Product = PlainProduct,
          typename Beside = NothingBeside>
RILO_POW_INLINE void fill_lanes_vector(std::uint64_t* pads, LaneWords (&w)[N],
                                       Beside&& beside = {}) {
  constexpr std::size_t PER_VECTOR = sizeof(Vec) / 32;
  static_assert(N % PER_VECTOR == 0);
  constexpr std::size_t VECTORS = N / PER_VECTOR;
  Vec first_counters;
  per_chain(first_counters, 0, POW_GAMMA);
  Vec t[VECTORS];
  for (std::size_t v = 0; v < VECTORS; ++v) {
    for (std::size_t l = 0; l < PER_VECTOR; ++l) {
      std::memcpy(reinterpret_cast<std::uint64_t*>(&t[v]) + 4 * l, w[v * PER_VECTOR + l].s, 32);
    }
    t[v] += first_counters;
  }
  for (std::uint32_t base = 0; base < POW_SCRATCHPAD_WORDS; base += 32) {
#pragma GCC unroll 8
    for (std::uint32_t q = 0; q < 8; ++q) {
      // Word i rotates by (i mod 32) + 1.
      Vec left;
      per_chain(left, 4 * q + 1, 1);
      const Vec right = 64 - left;
#pragma GCC unroll 8
      for (std::size_t v = 0; v < VECTORS; ++v) {
        Vec x = (t[v] << left) | (t[v] >> right);
        x ^= x >> 30;
        Product::template multiply<SPLITMIX_MUL_1>(x);
        x ^= x >> 27;
        Product::template multiply<SPLITMIX_MUL_2>(x);
        x ^= x >> 31;
        for (std::size_t l = 0; l < PER_VECTOR; ++l) {
          std::memcpy(pads + (v * PER_VECTOR + l) * POW_SCRATCHPAD_WORDS + base + 4 * q,
                      reinterpret_cast<const std::uint64_t*>(&x) + 4 * l, 32);
        }
        t[v] += x + 4 * POW_GAMMA;
      }
      if (q % 4 == 3) beside();
    }
  }
  // Now t_k = c_{WORDS + k} + s[k].
  Vec end_counters;
  per_chain(end_counters, std::uint64_t{POW_SCRATCHPAD_WORDS} * POW_GAMMA, POW_GAMMA);
  for (std::size_t v = 0; v < VECTORS; ++v) {
    const Vec s = t[v] - end_counters;
    for (std::size_t l = 0; l < PER_VECTOR; ++l) {
      std::memcpy(w[v * PER_VECTOR + l].s, reinterpret_cast<const std::uint64_t*>(&s) + 4 * l, 32);
    }
  }
}

// Tails of N seeds: vector fill, then the scalar interleaved mix (a chain of dependent loads
// that vectors cannot shorten).
template <typename Vec, std::size_t N>
RILO_POW_INLINE void tails_vector(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  LaneWords w[N];
  for (std::size_t n = 0; n < N; ++n) w[n] = seed_words(seeds[n]);
  fill_lanes_vector<Vec, N>(pads, w);
  std::uint64_t a[N], b[N];
  mix_lanes<N>(pads, w, a, b);
  for (std::size_t n = 0; n < N; ++n) tails[n] = tail_bytes(w[n], a[n], b[n]);
}

}  // namespace rilo::pow::detail
