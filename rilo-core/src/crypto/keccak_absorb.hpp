// The sponge's inner loop: XOR whole blocks into the state and permute after each, keeping
// the lanes in registers from one block to the next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rilo::crypto::detail {

// For each of `blocks` blocks of `rate` bytes (136 or 168) at `data`: state ^= block, then
// Keccak-f[1600]. blocks = 0 leaves the state as it is.
void keccak_absorb_blocks(std::uint64_t state[25], const std::uint8_t* data, std::size_t blocks,
                          std::size_t rate);

}  // namespace rilo::crypto::detail
