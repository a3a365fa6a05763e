// The scalar Keccak-f[1600] permutation. The lanes are worked on in locals (so the compiler
// may keep them in registers) and two rounds per step ping-pong between a and e, so no lane is
// copied between rounds.
#include <cstring>

#include "keccak_round.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {

void keccak_f1600(std::uint64_t state[25]) {
  std::uint64_t a[25];
  std::uint64_t e[25];
  std::memcpy(a, state, sizeof a);
  for (int round = 0; round < 24; round += 2) {
    detail::keccak_round(a, e, detail::KECCAK_ROUND_CONSTANTS[round]);
    detail::keccak_round(e, a, detail::KECCAK_ROUND_CONSTANTS[round + 1]);
  }
  std::memcpy(state, a, sizeof a);
}

}  // namespace rilo::crypto
