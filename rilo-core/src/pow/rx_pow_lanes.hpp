// Internal building blocks of the proof-of-work function, shared by the reference evaluation
// and the search kernels: the scratchpad pool, the seed and output words, and the fill and mix
// phases written for N independent evaluations ("lanes") at once. Interleaving lanes lets the
// processor overlap their serial chains; each lane computes exactly the single-lane result.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "rilo/common/types.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/pow/rx_pow.hpp"

namespace rilo::pow::detail {

inline constexpr std::uint64_t SPLITMIX_MUL_1 = 0xbf58476d1ce4e5b9;
inline constexpr std::uint64_t SPLITMIX_MUL_2 = 0x94d049bb133111eb;

// Nonces evaluated together by the search kernels: the AVX-512 kernel fills all eight at once
// (four vectors of two lanes), the others take them in smaller groups.
inline constexpr std::size_t SEARCH_LANES = 8;

// The four state words of one lane; after the fill phase they are the final s[0..3].
struct LaneWords {
  std::uint64_t s[4];
};

constexpr std::uint64_t splitmix_finalize(std::uint64_t x) {
  x = (x ^ (x >> 30)) * SPLITMIX_MUL_1;
  x = (x ^ (x >> 27)) * SPLITMIX_MUL_2;
  return x ^ (x >> 31);
}

inline std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void store_le64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline LaneWords seed_words(const Hash32& seed) {
  LaneWords w{};
  for (int k = 0; k < 4; ++k) w.s[k] = load_le64(seed.data() + 8 * k);
  return w;
}

// a ‖ b ‖ (s0 ^ s1) ‖ (s2 ^ s3), little-endian.
inline Hash32 tail_bytes(const LaneWords& w, std::uint64_t a, std::uint64_t b) {
  Hash32 out{};
  store_le64(out.data(), a);
  store_le64(out.data() + 8, b);
  store_le64(out.data() + 16, w.s[0] ^ w.s[1]);
  store_le64(out.data() + 24, w.s[2] ^ w.s[3]);
  return out;
}

// The seed from a hasher that has absorbed the input: appends the nonce (little-endian).
Hash32 seed_from_absorbed(crypto::Sha3_256 absorbed_input, std::uint64_t nonce);

// The work hash: SHA3-256 of seed ‖ tail.
Hash32 work_hash(const Hash32& seed, const Hash32& tail);

// `count` scratchpads of POW_SCRATCHPAD_WORDS words each, contiguous and 64-byte aligned,
// owned by the calling thread and reused by its later evaluations.
std::uint64_t* thread_scratchpads(std::size_t count);

// Force-inlined so that a kernel compiled for a wider instruction set (BMI2) gets these loops
// compiled for it too.
#define RILO_POW_INLINE [[gnu::always_inline]] inline

// Fill phase of N lanes; lane n writes pads[n * POW_SCRATCHPAD_WORDS ...].
// Word i needs c_i + s[i mod 4] with c_i = i * gamma; the loop carries t_k = c_i + s[k] itself
// (t_k grows by x + 4 * gamma per use), which saves an addition per word.
template <std::size_t N>
RILO_POW_INLINE void fill_lanes(std::uint64_t* pads, LaneWords (&w)[N]) {
  std::uint64_t t[N][4];
  for (std::size_t n = 0; n < N; ++n) {
    for (std::uint64_t k = 0; k < 4; ++k) t[n][k] = w[n].s[k] + k * POW_GAMMA;
  }
  constexpr std::uint64_t GAMMA_4 = 4 * POW_GAMMA;
  for (std::uint32_t base = 0; base < POW_SCRATCHPAD_WORDS; base += 32) {
#pragma GCC unroll 32
    for (std::uint32_t k = 0; k < 32; ++k) {
#pragma GCC unroll 4
      for (std::size_t n = 0; n < N; ++n) {
        const std::uint64_t x = splitmix_finalize(std::rotl(t[n][k & 3], static_cast<int>(k + 1)));
        pads[n * POW_SCRATCHPAD_WORDS + base + k] = x;
        t[n][k & 3] += x + GAMMA_4;
      }
    }
  }
  // Now t_k = c_{WORDS + k} + s[k].
  for (std::size_t n = 0; n < N; ++n) {
    for (std::uint64_t k = 0; k < 4; ++k)
      w[n].s[k] = t[n][k] - (POW_SCRATCHPAD_WORDS + k) * POW_GAMMA;
  }
}

// The mix phase's running words a and b of N lanes.
template <std::size_t N>
struct MixWords {
  std::uint64_t a[N], b[N];
};

// a and b before the first mix step, from the state words left by the fill phase.
template <std::size_t N>
RILO_POW_INLINE MixWords<N> mix_start(const LaneWords (&w)[N]) {
  MixWords<N> m;
  for (std::size_t n = 0; n < N; ++n) {
    m.a[n] = w[n].s[2] ^ w[n].s[0];
    m.b[n] = w[n].s[3] ^ w[n].s[1];
  }
  return m;
}

// The word mix step j reads.
constexpr std::uint64_t mix_index(std::uint64_t a, std::uint64_t j) {
  return (a & POW_INDEX_MASK) ^ j;
}

// Mix step j of N lanes; lane n reads and writes pads[n * POW_SCRATCHPAD_WORDS ...].
template <std::size_t N>
RILO_POW_INLINE void mix_step(std::uint64_t* pads, MixWords<N>& m, std::uint64_t j) {
#pragma GCC unroll 8
  for (std::size_t n = 0; n < N; ++n) {
    std::uint64_t* pad = pads + n * POW_SCRATCHPAD_WORDS;
    const std::uint64_t x = pad[mix_index(m.a[n], j)];
    m.b[n] ^= j + x;
    const std::uint64_t r = std::rotl(m.a[n] * POW_GAMMA + x, 13);
    pad[m.b[n] & POW_INDEX_MASK] = r ^ m.b[n];  // may overwrite the word just read
    m.a[n] = std::rotl(m.b[n], 57) ^ r;
  }
}

// Mix phase of N lanes over their filled pads; returns the final a and b of each lane.
template <std::size_t N>
RILO_POW_INLINE void mix_lanes(std::uint64_t* pads, const LaneWords (&w)[N],
                               std::uint64_t (&a_out)[N], std::uint64_t (&b_out)[N]) {
  // A local, not the out-parameters: the pad stores cannot alias it.
  MixWords<N> m = mix_start(w);
  for (std::uint64_t j = 0; j < POW_MIX_STEPS; ++j) mix_step(pads, m, j);
  for (std::size_t n = 0; n < N; ++n) {
    a_out[n] = m.a[n];
    b_out[n] = m.b[n];
  }
}

// Tails (rx_pow_tail) of N seeds with the portable interleaved kernel.
template <std::size_t N>
RILO_POW_INLINE void tails_portable(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  LaneWords w[N];
  for (std::size_t n = 0; n < N; ++n) w[n] = seed_words(seeds[n]);
  fill_lanes<N>(pads, w);
  std::uint64_t a[N], b[N];
  mix_lanes<N>(pads, w, a, b);
  for (std::size_t n = 0; n < N; ++n) tails[n] = tail_bytes(w[n], a[n], b[n]);
}

// Vector kernels (rx_pow_vector_fill.hpp) over SEARCH_LANES seeds. The AVX2 and AVX-512 builds
// may only be called when the processor has those instructions.
bool cpu_has_avx2();
bool cpu_has_avx512();
void tails_vector_baseline(const Hash32* seeds, Hash32* tails, std::uint64_t* pads);
void tails_vector_avx2(const Hash32* seeds, Hash32* tails, std::uint64_t* pads);
void tails_vector_avx512(const Hash32* seeds, Hash32* tails, std::uint64_t* pads);

}  // namespace rilo::pow::detail
