/*
 * Checks the conversion of a difficulty into a 256-bit big-endian target and the comparison of
 * hashes against it. A hash qualifies when it is at most the target, so a higher difficulty leaves
 * fewer qualifying hashes.
 */
#include "rilo/pow/target.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "rilo/wire/hex.hpp"

namespace {

using rilo::Hash32;
using rilo::pow::difficulty_to_target;
using rilo::pow::hash_meets_difficulty;
using rilo::wire::to_hex;

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

TEST(Target, KnownTargets) {
  const std::string ones_then_zeros = std::string(32, 'f') + std::string(32, '0');
  // Difficulty 0 gives the same target as 1.
  EXPECT_EQ(to_hex(difficulty_to_target(0)), ones_then_zeros);
  EXPECT_EQ(to_hex(difficulty_to_target(1)), ones_then_zeros);
  // 2^128 - 1 = 16 * 0x0fff...f + 15; the next word is floor(15 * 2^64 / 16) = 0xf000000000000000.
  EXPECT_EQ(to_hex(difficulty_to_target(16)),
            "0f" + std::string(30, 'f') + "f0" + std::string(30, '0'));
  // 2^128 - 1 = 3 * 0x5555...; the remainder 0 leaves the next word zero.
  EXPECT_EQ(to_hex(difficulty_to_target(3)), std::string(32, '5') + std::string(32, '0'));
  // 2^128 - 1 = 7 * 0x2492...24 + 3; the next word is floor(3 * 2^64 / 7).
  EXPECT_EQ(to_hex(difficulty_to_target(7)),
            "24924924924924924924924924924924"
            "6db6db6db6db6db6"
            "0000000000000000");
}

// Adds one to a 256-bit big-endian number (no overflow in these cases).
Hash32 plus_one(Hash32 h) {
  for (int i = 31; i >= 0; --i) {
    // A byte that wraps to zero carries into the one before it; otherwise the addition is done.
    if (++h[static_cast<std::size_t>(i)] != 0) break;
  }
  return h;
}

TEST(Target, EqualMeetsAndOneMoreDoesNot) {
  for (std::uint64_t d : std::initializer_list<std::uint64_t>{1, 4, 16, 1000003, U64_MAX}) {
    const Hash32 target = difficulty_to_target(d);
    EXPECT_TRUE(hash_meets_difficulty(target, d)) << d;
    EXPECT_FALSE(hash_meets_difficulty(plus_one(target), d)) << d;
  }
}

TEST(Target, ExtremeHashes) {
  Hash32 zeros{};
  Hash32 ffs;
  ffs.fill(0xff);
  for (std::uint64_t d : std::initializer_list<std::uint64_t>{0, 1, 2, U64_MAX}) {
    EXPECT_TRUE(hash_meets_difficulty(zeros, d)) << d;
    // Even the easiest target has a zero lower half, so all ff bytes exceed it.
    EXPECT_FALSE(hash_meets_difficulty(ffs, d)) << d;
  }
}

TEST(Target, FirstByteDecides) {
  const Hash32 target = difficulty_to_target(16);  // 0f ff .. f0 00 ..
  Hash32 low_first;
  low_first.fill(0xff);
  // 0x0e is below the target's 0x0f, so the ff bytes after it must not count. Below, 0x10 fails
  // although zeros follow. A comparison starting from the last byte would reverse both results.
  low_first[0] = 0x0e;
  EXPECT_TRUE(rilo::pow::hash_meets_target(low_first, target));
  Hash32 high_first{};
  high_first[0] = 0x10;
  EXPECT_FALSE(rilo::pow::hash_meets_target(high_first, target));
}

}  // namespace
