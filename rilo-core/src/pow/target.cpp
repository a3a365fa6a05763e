/*
 * Turns a difficulty into a big-endian target by long division and compares hashes with it from
 * the most significant byte down.
 */
#include "rilo/pow/target.hpp"

namespace rilo::pow {

namespace {

void put_be(std::uint8_t* out, u128 v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

}  // namespace

// Difficulty 0 counts as 1. Difficulty 2 gives quotient 2^127 - 1, remainder 1 and low quotient
// 2^63: bytes 7f, fifteen ff, 80, then zeros.
Hash32 difficulty_to_target(std::uint64_t difficulty) {
  const u128 d = difficulty == 0 ? 1 : difficulty;
  const u128 quotient = U128_MAX / d;
  const u128 remainder = U128_MAX - quotient * d;
  // remainder < d < 2^64, so the shifted remainder fits and the quotient fits in 64 bits.
  const u128 low_quotient = (remainder << 64) / d;
  Hash32 target{};
  put_be(target.data(), quotient, 16);
  put_be(target.data() + 16, low_quotient, 8);
  return target;
}

bool hash_meets_target(const Hash32& hash, const Hash32& target) {
  for (std::size_t i = 0; i < hash.size(); ++i) {
    if (hash[i] != target[i]) return hash[i] < target[i];
  }
  return true;
}

bool hash_meets_difficulty(const Hash32& hash, std::uint64_t difficulty) {
  return hash_meets_target(hash, difficulty_to_target(difficulty));
}

}  // namespace rilo::pow
