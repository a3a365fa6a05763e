// Internal: the fill phase of one group of lanes with the mix phase of another group run beside
// it. The fill is bound by the throughput of its vector arithmetic, the mix by the latency of its
// data-dependent loads, and they use different execution units: interleaved, the mix costs little
// more than its few scalar instructions.
#pragma once

#include "rx_pow_vector_fill.hpp"

namespace rilo::pow::detail {

// One mix step of every lane of a group each time the fill offers room. The fill keeps the
// processor's reorder window full, so a load that waits on the mid-level cache soon stalls it:
// each step's loads are prefetched a step ahead, as their addresses are known once the previous
// step ends.
template <std::size_t N>
struct MixBesideFill {
  std::uint64_t* pads;
  MixWords<N>& words;
  std::uint64_t step = 0;

  RILO_POW_INLINE void operator()() {
    mix_step(pads, words, step);
    ++step;
    for (std::size_t n = 0; n < N; ++n) {
      __builtin_prefetch(pads + n * POW_SCRATCHPAD_WORDS + mix_index(words.a[n], step));
    }
  }
};

// Fills `pads` from w (as fill_lanes_vector) while running the whole mix phase of the lanes
// mix_w over mix_pads, already filled; writes their tails. The two sets of pads must not overlap.
template <typename Vec, std::size_t N, typename Product>
RILO_POW_INLINE void fill_lanes_mixing(std::uint64_t* pads, LaneWords (&w)[N],
                                       std::uint64_t* mix_pads, const LaneWords (&mix_w)[N],
                                       Hash32 (&mix_tails)[N]) {
  // The fill offers room twice every 32 words: exactly once per mix step.
  static_assert(POW_SCRATCHPAD_WORDS / 32 * 2 == POW_MIX_STEPS);
  MixWords<N> m = mix_start(mix_w);
  fill_lanes_vector<Vec, N, Product>(pads, w, MixBesideFill<N>{mix_pads, m});
  for (std::size_t n = 0; n < N; ++n) mix_tails[n] = tail_bytes(mix_w[n], m.a[n], m.b[n]);
}

}  // namespace rilo::pow::detail
