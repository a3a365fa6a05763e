// Tests of eight bytes at once, for scanning long runs of plain text (hex keys and signatures)
// a word at a time. Each is exact: true exactly when some byte of the word qualifies.
#pragma once

#include <cstdint>

namespace rilo::wire::byte_words {

inline constexpr std::uint64_t ONES = 0x0101010101010101ULL;
inline constexpr std::uint64_t HIGHS = ONES * 0x80;

// Some byte of `w` is below `n` (n <= 0x80).
constexpr bool has_byte_below(std::uint64_t w, std::uint64_t n) {
  return ((w - ONES * n) & ~w & HIGHS) != 0;
}

// Some byte of `w` is above `n` (n <= 0x7f).
constexpr bool has_byte_above(std::uint64_t w, std::uint64_t n) {
  return (((w + ONES * (0x7f - n)) | w) & HIGHS) != 0;
}

// Some byte of `w` equals `c`.
constexpr bool has_byte(std::uint64_t w, unsigned char c) {
  return has_byte_below(w ^ (ONES * c), 1);
}

}  // namespace rilo::wire::byte_words
