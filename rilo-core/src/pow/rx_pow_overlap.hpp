// Internal: the fill phase of one group of lanes with the mix phase of another group run beside
// it. The fill is bound by the throughput of its vector arithmetic, the mix by the latency of its
// data-dependent loads, and they use different execution units: interleaved, the mix costs little
// more than its few scalar instructions.
#pragma once

#include "rx_pow_vector_fill.hpp"

namespace rilo::pow::detail {

// One mix step of every lane of a group each time the fill offers room. The fill keeps the
// processor's reorder window full, so a load that waits on the mid-level cache soon stalls it:
// each step's loads are prefetched one step ahead (their addresses are known once the previous
// step ends), and each step's stores wait until just before the next step's loads, their lines
// fetched meanwhile. Call finish() after the last step.
template <std::size_t N>
class MixBesideFill {
 public:
  MixBesideFill(std::uint64_t* pads, MixWords<N>& words) : pads_(pads), words_(words) {
    for (std::size_t n = 0; n < N; ++n) store_to_[n] = &unused_[n];
  }

  RILO_POW_INLINE void operator()() {
#pragma GCC unroll 8
    for (std::size_t n = 0; n < N; ++n) {
      std::uint64_t* pad = pads_ + n * POW_SCRATCHPAD_WORDS;
      *store_to_[n] = store_value_[n];  // the previous step's, before this step's load
      store_to_[n] = mix_step_before_store(pad, words_.a[n], words_.b[n], step_, store_value_[n]);
      __builtin_prefetch(store_to_[n], 1);
      __builtin_prefetch(pad + ((words_.a[n] & POW_INDEX_MASK) ^ (step_ + 1)));
    }
    ++step_;
  }

  // Makes the last step's stores.
  void finish() {
    for (std::size_t n = 0; n < N; ++n) *store_to_[n] = store_value_[n];
  }

 private:
  std::uint64_t* pads_;
  MixWords<N>& words_;
  std::uint64_t step_ = 0;
  std::uint64_t* store_to_[N];
  std::uint64_t store_value_[N] = {};
  std::uint64_t unused_[N];  // where the first step's "previous" stores go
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
  MixBesideFill<N> mix(mix_pads, m);
  fill_lanes_vector<Vec, N, Product>(pads, w, mix);
  mix.finish();
  for (std::size_t n = 0; n < N; ++n) mix_tails[n] = tail_bytes(mix_w[n], m.a[n], m.b[n]);
}

}  // namespace rilo::pow::detail
