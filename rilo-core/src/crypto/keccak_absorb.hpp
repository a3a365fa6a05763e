// The sponge's inner loops: XOR whole blocks into the state and permute after each, keeping
// the lanes in registers from one block to the next; and the same for a whole text, padding and
// output included (the one-shot functions).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rilo::crypto::detail {

// For each of `blocks` blocks of `rate` bytes (136 or 168) at `data`: state ^= block, then
// Keccak-f[1600]. blocks = 0 leaves the state as it is.
void keccak_absorb_blocks(std::uint64_t state[25], const std::uint8_t* data, std::size_t blocks,
                          std::size_t rate);

// out = the first out_len bytes of output of the sponge of rate `rate` (136 or 168) after
// absorbing the n bytes at data into a cleared state and padding them with `domain`.
void keccak_squeeze_message(std::uint8_t* out, std::size_t out_len, const std::uint8_t* data,
                            std::size_t n, std::size_t rate, std::uint8_t domain);

// out = the first four lanes (32 bytes) of Keccak-f[1600](state): the digest of a padded sponge,
// without most of the last round, whose other lanes nobody reads.
void keccak_f1600_digest(const std::uint64_t state[25], std::uint64_t out[4]);

// out = the first four lanes (32 bytes) of the same sponge at rate 136: a 256-bit digest. Saves
// most of the last round, whose other lanes nobody reads.
void keccak_digest_message(std::uint64_t out[4], const std::uint8_t* data, std::size_t n,
                           std::uint8_t domain);

}  // namespace rilo::crypto::detail
