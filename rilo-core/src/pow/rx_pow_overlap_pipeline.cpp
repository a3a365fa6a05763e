/*
 * Keeps at most one batch half finished between calls: its first group's tails are stored, while
 * its second group's pads and state words wait for a mix. The next push runs that mix beside its
 * own first fill; finish runs it alone.
 */
#include "rx_pow_overlap_pipeline.hpp"

#include <algorithm>

namespace rilo::pow::detail {

bool OverlapPipeline::push(const Hash32 (&seeds)[SEARCH_LANES], Hash32 (&tails)[SEARCH_LANES]) {
  const Hash32* second_seeds = seeds + OVERLAP_GROUP_LANES;
  LaneWords first_words[OVERLAP_GROUP_LANES];
  const bool finished = under_way_;
  if (finished) {
    // The previous batch's second group is mixed beside this batch's first fill.
    Hash32 second_tails[OVERLAP_GROUP_LANES];
    fill_group_mixing_avx2(seeds, first_words, first_group_pads(), second_group_words_,
                           second_group_pads(), second_tails);
    // These must be copied out now, as the fill of the new batch's second group overwrites
    // first_group_tails_.
    std::copy(std::begin(first_group_tails_), std::end(first_group_tails_), tails);
    std::copy(std::begin(second_tails), std::end(second_tails), tails + OVERLAP_GROUP_LANES);
  } else {
    fill_group_avx2(seeds, first_words, first_group_pads());
  }
  // Mixing the first group here releases its pads, so the next push can refill them while the
  // second group's are still being mixed.
  fill_group_mixing_avx2(second_seeds, second_group_words_, second_group_pads(), first_words,
                         first_group_pads(), first_group_tails_);
  under_way_ = true;
  return finished;
}

bool OverlapPipeline::finish(Hash32 (&tails)[SEARCH_LANES]) {
  if (!under_way_) return false;
  std::uint64_t a[OVERLAP_GROUP_LANES], b[OVERLAP_GROUP_LANES];
  mix_lanes(second_group_pads(), second_group_words_, a, b);
  std::copy(std::begin(first_group_tails_), std::end(first_group_tails_), tails);
  for (std::size_t n = 0; n < OVERLAP_GROUP_LANES; ++n) {
    tails[OVERLAP_GROUP_LANES + n] = tail_bytes(second_group_words_[n], a[n], b[n]);
  }
  under_way_ = false;
  return true;
}

}  // namespace rilo::pow::detail
