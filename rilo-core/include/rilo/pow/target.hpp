// Difficulty to target, and the target test of a work hash.
//
// difficulty_to_target(d): floor((2^128 - 1) * 2^64 / d) * 2^64 as 32 bytes big-endian
// (difficulty 0 counts as 1), so a difficulty is the expected number of evaluations per block.
// A hash meets the target when, read as a 256-bit big-endian number, it does not exceed it.
//
// Contract: pure, never fails.
#pragma once

#include <cstdint>

#include "rilo/common/types.hpp"

namespace rilo::pow {

Hash32 difficulty_to_target(std::uint64_t difficulty);

// True when `hash` <= `target`, both big-endian.
bool hash_meets_target(const Hash32& hash, const Hash32& target);

bool hash_meets_difficulty(const Hash32& hash, std::uint64_t difficulty);

}  // namespace rilo::pow
