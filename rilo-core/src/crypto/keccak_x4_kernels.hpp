// The four-state permutation kernels behind keccak_f1600_x4.
#pragma once

#include "rilo/crypto/keccak_x4.hpp"

namespace rilo::crypto::detail {

void keccak_f1600_x4_portable(KeccakX4State& state);
// Only to be called when cpu_has_avx2().
void keccak_f1600_x4_avx2(KeccakX4State& state);
bool cpu_has_avx2();
// Only to be called when cpu_has_avx512vl().
void keccak_f1600_x4_avx512(KeccakX4State& state);
bool cpu_has_avx512vl();

}  // namespace rilo::crypto::detail
