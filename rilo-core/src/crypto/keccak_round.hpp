// One Keccak-f[1600] round, written out lane by lane so the compiler keeps every lane in a
// register. Lane is std::uint64_t for the scalar permutation, or a vector of 64-bit lanes for
// the multi-state kernels (which supply their own rotl_lane). Lane (x, y) lives at index x + 5y.
#pragma once

#include <bit>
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

[[gnu::always_inline]] inline std::uint64_t rotl_lane(std::uint64_t x, int n) {
  return std::rotl(x, n);
}

// e = round(a) with round constant rc: theta, then rho and pi gathered per output row, chi, iota.
template <typename Lane>
[[gnu::always_inline]] inline void keccak_round(const Lane (&a)[25], Lane (&e)[25], Lane rc) {
  const Lane c0 = a[0] ^ a[5] ^ a[10] ^ a[15] ^ a[20];
  const Lane c1 = a[1] ^ a[6] ^ a[11] ^ a[16] ^ a[21];
  const Lane c2 = a[2] ^ a[7] ^ a[12] ^ a[17] ^ a[22];
  const Lane c3 = a[3] ^ a[8] ^ a[13] ^ a[18] ^ a[23];
  const Lane c4 = a[4] ^ a[9] ^ a[14] ^ a[19] ^ a[24];
  const Lane d0 = c4 ^ rotl_lane(c1, 1);
  const Lane d1 = c0 ^ rotl_lane(c2, 1);
  const Lane d2 = c1 ^ rotl_lane(c3, 1);
  const Lane d3 = c2 ^ rotl_lane(c4, 1);
  const Lane d4 = c3 ^ rotl_lane(c0, 1);
  Lane b0, b1, b2, b3, b4;
  // row 0
  b0 = a[0] ^ d0;
  b1 = rotl_lane(a[6] ^ d1, 44);
  b2 = rotl_lane(a[12] ^ d2, 43);
  b3 = rotl_lane(a[18] ^ d3, 21);
  b4 = rotl_lane(a[24] ^ d4, 14);
  e[0] = b0 ^ (~b1 & b2) ^ rc;
  e[1] = b1 ^ (~b2 & b3);
  e[2] = b2 ^ (~b3 & b4);
  e[3] = b3 ^ (~b4 & b0);
  e[4] = b4 ^ (~b0 & b1);
  // row 1
  b0 = rotl_lane(a[3] ^ d3, 28);
  b1 = rotl_lane(a[9] ^ d4, 20);
  b2 = rotl_lane(a[10] ^ d0, 3);
  b3 = rotl_lane(a[16] ^ d1, 45);
  b4 = rotl_lane(a[22] ^ d2, 61);
  e[5] = b0 ^ (~b1 & b2);
  e[6] = b1 ^ (~b2 & b3);
  e[7] = b2 ^ (~b3 & b4);
  e[8] = b3 ^ (~b4 & b0);
  e[9] = b4 ^ (~b0 & b1);
  // row 2
  b0 = rotl_lane(a[1] ^ d1, 1);
  b1 = rotl_lane(a[7] ^ d2, 6);
  b2 = rotl_lane(a[13] ^ d3, 25);
  b3 = rotl_lane(a[19] ^ d4, 8);
  b4 = rotl_lane(a[20] ^ d0, 18);
  e[10] = b0 ^ (~b1 & b2);
  e[11] = b1 ^ (~b2 & b3);
  e[12] = b2 ^ (~b3 & b4);
  e[13] = b3 ^ (~b4 & b0);
  e[14] = b4 ^ (~b0 & b1);
  // row 3
  b0 = rotl_lane(a[4] ^ d4, 27);
  b1 = rotl_lane(a[5] ^ d0, 36);
  b2 = rotl_lane(a[11] ^ d1, 10);
  b3 = rotl_lane(a[17] ^ d2, 15);
  b4 = rotl_lane(a[23] ^ d3, 56);
  e[15] = b0 ^ (~b1 & b2);
  e[16] = b1 ^ (~b2 & b3);
  e[17] = b2 ^ (~b3 & b4);
  e[18] = b3 ^ (~b4 & b0);
  e[19] = b4 ^ (~b0 & b1);
  // row 4
  b0 = rotl_lane(a[2] ^ d2, 62);
  b1 = rotl_lane(a[8] ^ d3, 55);
  b2 = rotl_lane(a[14] ^ d4, 39);
  b3 = rotl_lane(a[15] ^ d0, 41);
  b4 = rotl_lane(a[21] ^ d1, 2);
  e[20] = b0 ^ (~b1 & b2);
  e[21] = b1 ^ (~b2 & b3);
  e[22] = b2 ^ (~b3 & b4);
  e[23] = b3 ^ (~b4 & b0);
  e[24] = b4 ^ (~b0 & b1);
}

}  // namespace rilo::crypto::detail
