// Basic value types shared by every module: byte strings, 32-byte digests and
// the 128-bit amount type. Amounts are always integers; no floating point.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace rilo {

using Bytes = std::vector<std::uint8_t>;
using Hash32 = std::array<std::uint8_t, 32>;
using ByteView = std::span<const std::uint8_t>;

#if defined(__GNUC__) || defined(__clang__)
__extension__ using u128 = unsigned __int128;
#endif

inline constexpr u128 U128_MAX = ~static_cast<u128>(0);

// Saturating arithmetic for totals and credits: the result sticks at U128_MAX.
constexpr u128 saturating_add(u128 a, u128 b) {
  return a > U128_MAX - b ? U128_MAX : a + b;
}

}  // namespace rilo
