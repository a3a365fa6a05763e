/*
 * Scales the difficulty by the ratio of expected to observed time over a window of timestamps,
 * within half to double the current value and never below MIN_DIFFICULTY.
 */
#include "rilo/pow/difficulty.hpp"

#include <algorithm>
#include <limits>

#include "rilo/common/types.hpp"

namespace rilo::pow {

std::uint64_t next_difficulty(std::uint64_t current, std::span<const std::uint64_t> timestamps) {
  const std::uint64_t d = std::max(current, MIN_DIFFICULTY);
  if (timestamps.size() < 2) return d;
  const u128 lower = std::max<std::uint64_t>(d / 2, MIN_DIFFICULTY);
  const u128 upper = static_cast<u128>(d) * 2;
  const std::uint64_t first = timestamps.front();
  const std::uint64_t last = timestamps.back();
  // The floor of 1 avoids a division by zero when the timestamps are equal or run backwards.
  const std::uint64_t span = std::max<std::uint64_t>(last >= first ? last - first : 0, 1);
  // A window of any size that fits in memory keeps this product below 2^128.
  const u128 expected = static_cast<u128>(timestamps.size() - 1) * TARGET_BLOCK_SECONDS;
  // With d 100, 600 seconds expected and 200 elapsed, raw is 300 and the clamp brings it to 200.
  const u128 raw = static_cast<u128>(d) * expected / span;
  const u128 next = std::clamp(raw, lower, upper);
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return next > max ? max : static_cast<std::uint64_t>(next);
}

}  // namespace rilo::pow
