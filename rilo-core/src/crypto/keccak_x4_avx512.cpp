// The AVX-512 four-state permutation: the round written once for any lane type
// (keccak_round.hpp), compiled here for one state per 64-bit element of a 256-bit vector. With
// AVX-512VL the compiler makes each rotation one rotate instruction and each three-input XOR or
// chi term one three-input logic instruction, which is where it gains over the AVX2 kernel.
// Only called after the processor was found to have AVX-512F and AVX-512VL.
#include <cstring>

#include "keccak_round.hpp"
#include "keccak_x4_kernels.hpp"

namespace rilo::crypto::detail {

[[gnu::target("avx512f,avx512vl")]] void keccak_f1600_x4_avx512(KeccakX4State& state) {
  using Lanes = std::uint64_t __attribute__((vector_size(32)));
  Lanes a[25];
  Lanes e[25];
  Lanes c[5];
  std::memcpy(a, state.lanes, sizeof a);
  keccak_column_parities(a, c);
  keccak_rounds_carrying_parities<2>(a, e, c, 24);
  std::memcpy(state.lanes, a, sizeof a);
}

bool cpu_has_avx512vl() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

}  // namespace rilo::crypto::detail
