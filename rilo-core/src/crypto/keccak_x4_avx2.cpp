// The AVX2 four-state permutation: each 256-bit register holds the same lane of the four
// states, so the scalar round body runs unchanged on vectors. Compiled for AVX2 per function;
// only called after the processor was found to have it.
#include <cstring>

#include "keccak_round.hpp"
#include "keccak_x4_kernels.hpp"

namespace rilo::crypto::detail {
namespace {

using LaneX4 = std::uint64_t __attribute__((vector_size(32)));

}  // namespace

[[gnu::target("avx2")]] void keccak_f1600_x4_avx2(KeccakX4State& state) {
  LaneX4 a[25];
  LaneX4 e[25];
  std::memcpy(a, state.lanes, sizeof a);
  for (int round = 0; round < 24; round += 2) {
    keccak_round(a, e, KECCAK_ROUND_CONSTANTS[round]);
    keccak_round(e, a, KECCAK_ROUND_CONSTANTS[round + 1]);
  }
  std::memcpy(state.lanes, a, sizeof a);
}

bool cpu_has_avx2() {
  return __builtin_cpu_supports("avx2");
}

}  // namespace rilo::crypto::detail
