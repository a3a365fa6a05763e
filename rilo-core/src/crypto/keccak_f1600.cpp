// The scalar Keccak-f[1600] permutation, alone and fused with absorbing whole blocks. The lanes
// are worked on in locals (so the compiler may keep them in registers) and rounds ping-pong
// between a and e, so no lane is copied between rounds. A second copy is compiled for
// processors with BMI1/BMI2 (and-not and non-destructive rotates save many register moves) and
// chosen once at start-up.
#include <cstring>

#include "keccak_absorb.hpp"
#include "keccak_round.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {
namespace {

inline std::uint64_t load_lane(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);  // little-endian host (checked where the sponge is built)
  return w;
}

// With data == nullptr: one permutation. Otherwise, per block: XOR 17 (rate 136) or 21 (rate
// 168) lanes of input, then permute.
[[gnu::always_inline]] inline void permute_blocks(std::uint64_t* state, const std::uint8_t* data,
                                                  std::size_t blocks, std::size_t rate) {
  std::uint64_t a[25];
  std::uint64_t e[25];
  std::memcpy(a, state, sizeof a);
  for (std::size_t block = 0; block < blocks; ++block) {
    if (data != nullptr) {
      const std::uint8_t* p = data + block * rate;
      if (rate == 168) {
        a[17] ^= load_lane(p + 8 * 17);
        a[18] ^= load_lane(p + 8 * 18);
        a[19] ^= load_lane(p + 8 * 19);
        a[20] ^= load_lane(p + 8 * 20);
      }
#pragma GCC unroll 17
      for (int i = 0; i < 17; ++i) a[i] ^= load_lane(p + 8 * i);
    }
    // Two rounds per iteration and no further unrolling: this loop fits the processor's cache of
    // decoded instructions, a fully unrolled permutation (20 KiB) does not and measured slower.
#pragma GCC unroll 1
    for (int round = 0; round < 24; round += 2) {
      detail::keccak_round(a, e, detail::KECCAK_ROUND_CONSTANTS[round]);
      detail::keccak_round(e, a, detail::KECCAK_ROUND_CONSTANTS[round + 1]);
    }
  }
  std::memcpy(state, a, sizeof a);
}

void permute_generic(std::uint64_t* state, const std::uint8_t* data, std::size_t blocks,
                     std::size_t rate) {
  permute_blocks(state, data, blocks, rate);
}

[[gnu::target("bmi,bmi2")]] void permute_bmi(std::uint64_t* state, const std::uint8_t* data,
                                             std::size_t blocks, std::size_t rate) {
  permute_blocks(state, data, blocks, rate);
}

using Permutation = void (*)(std::uint64_t*, const std::uint8_t*, std::size_t, std::size_t);

Permutation choose_permutation() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") ? &permute_bmi
                                                                         : &permute_generic;
}

const Permutation chosen_permutation = choose_permutation();

// A call before static initialisation has finished (from another static initialiser) still
// gets a correct permutation.
inline Permutation permutation() {
  return chosen_permutation != nullptr ? chosen_permutation : &permute_generic;
}

}  // namespace

void keccak_f1600(std::uint64_t state[25]) {
  permutation()(state, nullptr, 1, 0);
}

namespace detail {

void keccak_absorb_blocks(std::uint64_t state[25], const std::uint8_t* data, std::size_t blocks,
                          std::size_t rate) {
  if (blocks > 0) permutation()(state, data, blocks, rate);
}

}  // namespace detail
}  // namespace rilo::crypto
