// Internal: the overlapped AVX2 kernel as a pipeline over batches of SEARCH_LANES nonces, taken
// in two groups of four lanes. Each group's mix phase runs beside the fill of the group after
// it, so a batch is finished by the next push (or by finish); every tail is the one the plain
// kernels give.
#pragma once

#include <cstdint>

#include "rx_pow_lanes.hpp"

namespace rilo::pow::detail {

inline constexpr std::size_t OVERLAP_GROUP_LANES = 4;

// The two halves of the overlapped kernel (AVX2 only): fill a group of four lanes from `seeds`,
// leaving its state words in w; the second also runs the mix phase of the group mix_w (filled
// into mix_pads) beside the fill and writes that group's tails.
void fill_group_avx2(const Hash32* seeds, LaneWords (&w)[OVERLAP_GROUP_LANES], std::uint64_t* pads);
void fill_group_mixing_avx2(const Hash32* seeds, LaneWords (&w)[OVERLAP_GROUP_LANES],
                            std::uint64_t* pads, const LaneWords (&mix_w)[OVERLAP_GROUP_LANES],
                            std::uint64_t* mix_pads, Hash32 (&mix_tails)[OVERLAP_GROUP_LANES]);

class OverlapPipeline {
 public:
  // `pads`: SEARCH_LANES scratchpads owned by the calling thread; only the AVX2 processors may
  // push.
  explicit OverlapPipeline(std::uint64_t* pads) : pads_(pads) {}

  // Starts the batch of `seeds`. When a batch was under way, writes its tails and returns true;
  // otherwise returns false and leaves `tails` unchanged.
  bool push(const Hash32 (&seeds)[SEARCH_LANES], Hash32 (&tails)[SEARCH_LANES]);

  // Finishes the batch under way, if any: writes its tails and returns true. Returns false, with
  // `tails` unchanged, when none is.
  bool finish(Hash32 (&tails)[SEARCH_LANES]);

 private:
  static_assert(SEARCH_LANES == 2 * OVERLAP_GROUP_LANES);
  std::uint64_t* first_group_pads() const { return pads_; }
  std::uint64_t* second_group_pads() const {
    return pads_ + OVERLAP_GROUP_LANES * POW_SCRATCHPAD_WORDS;
  }

  std::uint64_t* pads_;
  bool under_way_ = false;
  // The batch under way: its first group is done, its second filled and waiting for its mix.
  Hash32 first_group_tails_[OVERLAP_GROUP_LANES];
  LaneWords second_group_words_[OVERLAP_GROUP_LANES];
};

}  // namespace rilo::pow::detail
