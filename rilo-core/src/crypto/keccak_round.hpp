// One Keccak-f[1600] round, written out lane by lane so the compiler keeps the lanes in
// registers. Lane is std::uint64_t for the scalar permutation, or a vector of 64-bit elements
// (one state per element) for the multi-state kernels; the body uses only operators, never a
// function taking a Lane by value, so it can be inlined into kernels compiled for wider
// instruction sets. Rotations are written as shift pairs, which compilers turn into rotate
// instructions on scalars and, with AVX-512VL, on vectors. Lane (x, y) lives at index x + 5y.
#pragma once

#include <cstdint>

namespace rilo::crypto::detail {

inline constexpr std::uint64_t KECCAK_ROUND_CONSTANTS[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// The column parities of a state: c[x] = a[x] ^ a[x + 5] ^ ... ^ a[x + 20].
template <typename Lane>
[[gnu::always_inline]] inline void keccak_column_parities(const Lane (&a)[25], Lane (&c)[5]) {
  c[0] = a[0] ^ a[5] ^ a[10] ^ a[15] ^ a[20];
  c[1] = a[1] ^ a[6] ^ a[11] ^ a[16] ^ a[21];
  c[2] = a[2] ^ a[7] ^ a[12] ^ a[17] ^ a[22];
  c[3] = a[3] ^ a[8] ^ a[13] ^ a[18] ^ a[23];
  c[4] = a[4] ^ a[9] ^ a[14] ^ a[19] ^ a[24];
}

// e = round(a) with round constant rc, where c holds the column parities of a on entry and
// those of e on return: each output lane is folded into its column's parity as it is written,
// so the next round's theta reads no lane again. Theta offsets d, then per output row the rho
// rotations and pi gather (b), chi, and iota on lane 0.
template <typename Lane>
[[gnu::always_inline]] inline void keccak_round_carrying_parities(const Lane (&a)[25],
                                                                  Lane (&e)[25], std::uint64_t rc,
                                                                  Lane (&c)[5]) {
  const Lane c0 = c[0];
  const Lane c1 = c[1];
  const Lane c2 = c[2];
  const Lane c3 = c[3];
  const Lane c4 = c[4];
  const Lane d0 = c4 ^ ((c1 << 1) | (c1 >> 63));
  const Lane d1 = c0 ^ ((c2 << 1) | (c2 >> 63));
  const Lane d2 = c1 ^ ((c3 << 1) | (c3 >> 63));
  const Lane d3 = c2 ^ ((c4 << 1) | (c4 >> 63));
  const Lane d4 = c3 ^ ((c0 << 1) | (c0 >> 63));
  Lane t, b0, b1, b2, b3, b4;
  b0 = a[0] ^ d0;
  t = a[6] ^ d1;
  b1 = (t << 44) | (t >> 20);
  t = a[12] ^ d2;
  b2 = (t << 43) | (t >> 21);
  t = a[18] ^ d3;
  b3 = (t << 21) | (t >> 43);
  t = a[24] ^ d4;
  b4 = (t << 14) | (t >> 50);
  e[0] = b0 ^ (~b1 & b2) ^ rc;
  c[0] = e[0];
  e[1] = b1 ^ (~b2 & b3);
  c[1] = e[1];
  e[2] = b2 ^ (~b3 & b4);
  c[2] = e[2];
  e[3] = b3 ^ (~b4 & b0);
  c[3] = e[3];
  e[4] = b4 ^ (~b0 & b1);
  c[4] = e[4];
  t = a[3] ^ d3;
  b0 = (t << 28) | (t >> 36);
  t = a[9] ^ d4;
  b1 = (t << 20) | (t >> 44);
  t = a[10] ^ d0;
  b2 = (t << 3) | (t >> 61);
  t = a[16] ^ d1;
  b3 = (t << 45) | (t >> 19);
  t = a[22] ^ d2;
  b4 = (t << 61) | (t >> 3);
  e[5] = b0 ^ (~b1 & b2);
  c[0] ^= e[5];
  e[6] = b1 ^ (~b2 & b3);
  c[1] ^= e[6];
  e[7] = b2 ^ (~b3 & b4);
  c[2] ^= e[7];
  e[8] = b3 ^ (~b4 & b0);
  c[3] ^= e[8];
  e[9] = b4 ^ (~b0 & b1);
  c[4] ^= e[9];
  t = a[1] ^ d1;
  b0 = (t << 1) | (t >> 63);
  t = a[7] ^ d2;
  b1 = (t << 6) | (t >> 58);
  t = a[13] ^ d3;
  b2 = (t << 25) | (t >> 39);
  t = a[19] ^ d4;
  b3 = (t << 8) | (t >> 56);
  t = a[20] ^ d0;
  b4 = (t << 18) | (t >> 46);
  e[10] = b0 ^ (~b1 & b2);
  c[0] ^= e[10];
  e[11] = b1 ^ (~b2 & b3);
  c[1] ^= e[11];
  e[12] = b2 ^ (~b3 & b4);
  c[2] ^= e[12];
  e[13] = b3 ^ (~b4 & b0);
  c[3] ^= e[13];
  e[14] = b4 ^ (~b0 & b1);
  c[4] ^= e[14];
  t = a[4] ^ d4;
  b0 = (t << 27) | (t >> 37);
  t = a[5] ^ d0;
  b1 = (t << 36) | (t >> 28);
  t = a[11] ^ d1;
  b2 = (t << 10) | (t >> 54);
  t = a[17] ^ d2;
  b3 = (t << 15) | (t >> 49);
  t = a[23] ^ d3;
  b4 = (t << 56) | (t >> 8);
  e[15] = b0 ^ (~b1 & b2);
  c[0] ^= e[15];
  e[16] = b1 ^ (~b2 & b3);
  c[1] ^= e[16];
  e[17] = b2 ^ (~b3 & b4);
  c[2] ^= e[17];
  e[18] = b3 ^ (~b4 & b0);
  c[3] ^= e[18];
  e[19] = b4 ^ (~b0 & b1);
  c[4] ^= e[19];
  t = a[2] ^ d2;
  b0 = (t << 62) | (t >> 2);
  t = a[8] ^ d3;
  b1 = (t << 55) | (t >> 9);
  t = a[14] ^ d4;
  b2 = (t << 39) | (t >> 25);
  t = a[15] ^ d0;
  b3 = (t << 41) | (t >> 23);
  t = a[21] ^ d1;
  b4 = (t << 2) | (t >> 62);
  e[20] = b0 ^ (~b1 & b2);
  c[0] ^= e[20];
  e[21] = b1 ^ (~b2 & b3);
  c[1] ^= e[21];
  e[22] = b2 ^ (~b3 & b4);
  c[2] ^= e[22];
  e[23] = b3 ^ (~b4 & b0);
  c[3] ^= e[23];
  e[24] = b4 ^ (~b0 & b1);
  c[4] ^= e[24];
}

// Rounds [0, count) on a, Unroll (even) per loop iteration, the result back in a; e is the
// other half of the ping-pong and c carries the column parities (of a on entry). No further
// unrolling: these loops fit the processor's cache of decoded instructions, a fully unrolled
// permutation (20 KiB) does not and measured slower.
template <int Unroll, typename Lane>
[[gnu::always_inline]] inline void keccak_rounds_carrying_parities(Lane (&a)[25], Lane (&e)[25],
                                                                   Lane (&c)[5], int count) {
#pragma GCC unroll 1
  for (int round = 0; round < count; round += Unroll) {
#pragma GCC unroll 8
    for (int k = 0; k < Unroll; k += 2) {
      keccak_round_carrying_parities(a, e, KECCAK_ROUND_CONSTANTS[round + k], c);
      keccak_round_carrying_parities(e, a, KECCAK_ROUND_CONSTANTS[round + k + 1], c);
    }
  }
}

}  // namespace rilo::crypto::detail
