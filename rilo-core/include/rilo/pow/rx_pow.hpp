// The memory-hard proof-of-work function.
//
// eval_rilo_rx_pow(input, nonce):
//   seed = SHA3-256(input ‖ nonce as 8 bytes little-endian)
//   fill a 256 KiB scratchpad of 64-bit words from the seed (SplitMix64 outputs chained
//   through four state words), then 2048 data-dependent read-modify-write mix steps,
//   result = SHA3-256(seed ‖ a ‖ b ‖ s0^s1 ‖ s2^s3), the four words little-endian.
// Bit for bit consensus: every node must compute the same hash.
//
// rx_pow_tail(seed) gives the 32 bytes that follow the seed in the final hash, so the
// memory phases can be checked on their own.
//
// Contract: pure, thread-safe, never fails. Each thread reuses one scratchpad of its own
// (allocated on the thread's first evaluation), so an evaluation does not allocate.
#pragma once

#include <cstdint>

#include "rilo/common/types.hpp"

namespace rilo::pow {

inline constexpr std::uint32_t POW_SCRATCHPAD_WORDS = 32768;
inline constexpr std::uint32_t POW_MIX_STEPS = 2048;
inline constexpr std::uint64_t POW_INDEX_MASK = 0x7fff;
inline constexpr std::uint64_t POW_GAMMA = 0x9e3779b97f4a7c15;

// The seed of an evaluation: SHA3-256 of the input followed by the nonce, little-endian.
Hash32 rx_pow_seed(ByteView input, std::uint64_t nonce);

// Fill and mix phases: the 32 bytes a ‖ b ‖ (s0 ^ s1) ‖ (s2 ^ s3) for `seed`.
Hash32 rx_pow_tail(const Hash32& seed);

// The work hash of `input` with `nonce`.
Hash32 eval_rilo_rx_pow(ByteView input, std::uint64_t nonce);

}  // namespace rilo::pow
