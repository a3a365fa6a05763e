// Internal: the fill phase with one 4 x 64-bit vector per lane. A lane's fill is four
// interleaved chains (word i continues chain i mod 4), so one vector holds the four chains
// and one step writes four consecutive words. Written with the compiler's generic vector
// extension, so the same source is compiled for any target: baseline x86-64 (where it is tested
// on every machine), AVX2 and AVX-512 (native 64-bit multiplies and rotates).
#pragma once

#include <cstring>

#include "rx_pow_lanes.hpp"

namespace rilo::pow::detail {

using U64x4 = std::uint64_t __attribute__((vector_size(32)));

// Same results as fill_lanes<N>; the chains carry t_k = c_i + s[k] the same way.
template <std::size_t N>
RILO_POW_INLINE void fill_lanes_vector(std::uint64_t* pads, LaneWords (&w)[N]) {
  const U64x4 first_counters = {0, POW_GAMMA, 2 * POW_GAMMA, 3 * POW_GAMMA};
  U64x4 t[N];
  for (std::size_t n = 0; n < N; ++n) {
    U64x4 s;
    std::memcpy(&s, w[n].s, sizeof s);
    t[n] = s + first_counters;
  }
  for (std::uint32_t base = 0; base < POW_SCRATCHPAD_WORDS; base += 32) {
#pragma GCC unroll 8
    for (std::uint32_t q = 0; q < 8; ++q) {
      // Word i rotates by (i mod 32) + 1.
      const std::uint64_t r = 4 * q + 1;
      const U64x4 left = {r, r + 1, r + 2, r + 3};
      const U64x4 right = 64 - left;
#pragma GCC unroll 4
      for (std::size_t n = 0; n < N; ++n) {
        U64x4 x = (t[n] << left) | (t[n] >> right);
        x ^= x >> 30;
        x *= SPLITMIX_MUL_1;
        x ^= x >> 27;
        x *= SPLITMIX_MUL_2;
        x ^= x >> 31;
        std::memcpy(pads + n * POW_SCRATCHPAD_WORDS + base + 4 * q, &x, sizeof x);
        t[n] += x + 4 * POW_GAMMA;
      }
    }
  }
  constexpr std::uint64_t END = POW_SCRATCHPAD_WORDS;
  const U64x4 end_counters = {END * POW_GAMMA, (END + 1) * POW_GAMMA, (END + 2) * POW_GAMMA,
                              (END + 3) * POW_GAMMA};
  for (std::size_t n = 0; n < N; ++n) {
    const U64x4 s = t[n] - end_counters;
    std::memcpy(w[n].s, &s, sizeof s);
  }
}

// Tails of N seeds: vector fill, then the scalar interleaved mix (a chain of dependent loads
// that vectors cannot shorten).
template <std::size_t N>
RILO_POW_INLINE void tails_vector(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  LaneWords w[N];
  for (std::size_t n = 0; n < N; ++n) w[n] = seed_words(seeds[n]);
  fill_lanes_vector<N>(pads, w);
  std::uint64_t a[N], b[N];
  mix_lanes<N>(pads, w, a, b);
  for (std::size_t n = 0; n < N; ++n) tails[n] = tail_bytes(w[n], a[n], b[n]);
}

}  // namespace rilo::pow::detail
