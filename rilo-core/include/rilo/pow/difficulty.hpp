// Difficulty adjustment after each block.
//
// next_difficulty(current, timestamps): current (at least MIN_DIFFICULTY) scaled by the
// expected span (n - 1) * TARGET_BLOCK_SECONDS over the observed span last - first (taken as
// 1 when not positive), moving by at most a factor of two: clamped to
// [max(d / 2, MIN_DIFFICULTY), 2 * d], and to 2^64 - 1. Fewer than two timestamps leave the
// (raised) current difficulty unchanged. Only the first and the last timestamp matter.
//
// Contract: pure, never fails; every node must compute the same value.
#pragma once

#include <cstdint>
#include <span>

namespace rilo::pow {

inline constexpr std::uint64_t TARGET_BLOCK_SECONDS = 20;
inline constexpr std::uint64_t MIN_DIFFICULTY = 4;

std::uint64_t next_difficulty(std::uint64_t current, std::span<const std::uint64_t> timestamps);

}  // namespace rilo::pow
