/*
 * Bounds a block's timestamp from both sides: above by the local clock plus an allowance, below by
 * the median of the parent state's recent timestamps. A refusal keeps the bound it broke, for the
 * message.
 */
#include <algorithm>
#include <vector>

#include "rilo/state/block_checks.hpp"

namespace rilo::state {

std::optional<std::uint64_t> median_recent_timestamp(const ChainState& state) {
  if (state.recent_timestamps.empty()) return std::nullopt;
  std::vector<std::uint64_t> sorted = state.recent_timestamps;
  // Takes the lower median: four entries give index (4 - 1) / 2 = 1, the second smallest. The
  // vector is a copy because nth_element reorders it.
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  return *middle;
}

std::string BlockTimeRefusal::display() const {
  const std::string t = "block timestamp " + std::to_string(timestamp);
  if (kind == Kind::AheadOfClock) {
    return t + " is more than " + std::to_string(MAX_FUTURE_BLOCK_SECONDS) +
           " s ahead of the local clock (" + std::to_string(bound) + ")";
  }
  return t + " is below the median of recent blocks (" + std::to_string(bound) + ")";
}

Result<void, BlockTimeRefusal> check_block_time(const BlockHeader& header,
                                                const ChainState& parent_state, std::uint64_t now) {
  const std::uint64_t t = header.timestamp;
  if (t > now && t - now > MAX_FUTURE_BLOCK_SECONDS) {  // no sum, so no overflow near 2^64
    return make_err(BlockTimeRefusal{BlockTimeRefusal::Kind::AheadOfClock, t, now});
  }
  const auto median = median_recent_timestamp(parent_state);
  // A time equal to the median passes, and without recent timestamps there is no lower bound.
  if (median && t < *median) {
    return make_err(BlockTimeRefusal{BlockTimeRefusal::Kind::BelowMedian, t, *median});
  }
  return {};
}

// A clock behind the median yields the median itself, which check_block_time accepts.
std::uint64_t next_block_timestamp(const ChainState& parent_state, std::uint64_t now) {
  return std::max(now, median_recent_timestamp(parent_state).value_or(now));
}

}  // namespace rilo::state
