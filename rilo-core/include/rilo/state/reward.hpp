// The block reward schedule: REWARD_INITIAL_PULSE (8 RILO) below HALVING_INTERVAL,
// halved every HALVING_INTERVAL heights, never below REWARD_FLOOR_PULSE (0.3 RILO).
//   block_reward(h) = max(REWARD_INITIAL_PULSE >> (h / HALVING_INTERVAL), REWARD_FLOOR_PULSE)
// where a shift by 64 bits or more gives 0. The genesis block (height 0) carries the
// full first reward.
#pragma once

#include <cstdint>

#include "rilo/common/types.hpp"

namespace rilo::state {

inline constexpr u128 REWARD_INITIAL_PULSE = 8'000'000'000'000;
inline constexpr std::uint64_t HALVING_INTERVAL = 6'307'200;
inline constexpr u128 REWARD_FLOOR_PULSE = 300'000'000'000;

constexpr u128 block_reward(std::uint64_t height) {
  const std::uint64_t halvings = height / HALVING_INTERVAL;
  const u128 halved = halvings >= 64 ? 0 : REWARD_INITIAL_PULSE >> halvings;
  return halved > REWARD_FLOOR_PULSE ? halved : REWARD_FLOOR_PULSE;
}

}  // namespace rilo::state
