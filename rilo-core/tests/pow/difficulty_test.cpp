#include "rilo/pow/difficulty.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using rilo::pow::next_difficulty;

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

// `count` timestamps starting at 1000 whose last is `span` seconds after the first
// (the ones between spread evenly).
std::vector<std::uint64_t> window(std::size_t count, std::int64_t span) {
  std::vector<std::uint64_t> ts;
  for (std::size_t i = 0; i < count; ++i) {
    ts.push_back(static_cast<std::uint64_t>(1000000 + span * static_cast<std::int64_t>(i) /
                                                          static_cast<std::int64_t>(count - 1)));
  }
  return ts;
}

TEST(NextDifficulty, Table) {
  struct Case {
    std::uint64_t current;
    std::vector<std::uint64_t> timestamps;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {16, window(12, 220), 16},
      {16, window(12, 110), 32},
      {16, window(12, 440), 8},
      {16, window(12, 10000), 8},  // raw 0, raised to the lower bound
      {16, window(12, -50), 32},   // last before first: span 1, upper bound
      {16, window(12, 0), 32},     // equal ends: span 1
      {0, {}, 4},
      {1, {7}, 4},
      {2, {}, 4},
      {3, {7}, 4},
      {4, {}, 4},
      {100, {}, 100},
      {5, window(12, 1000000), 4},  // lower bound max(2, 4)
      {9, window(12, 1000000), 4},  // max(4, 4)
      {10, window(12, 1000000), 5},
      {4, window(2, 20), 4},
      {77, window(2, 20), 77},
      {1000, window(2, 30), 666},  // 1000 * 20 / 30, inside the bounds
      {1ull << 63, window(12, 1), U64_MAX},
      {U64_MAX, window(2, 20), U64_MAX},
      {U64_MAX, window(12, 1), U64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_difficulty(c.current, c.timestamps), c.expected)
        << "current " << c.current << ", " << c.timestamps.size() << " timestamps";
  }
}

TEST(NextDifficulty, OnlyTheEndsMatter) {
  std::vector<std::uint64_t> ts = window(12, 150);
  const std::uint64_t expected = next_difficulty(1000, ts);
  for (std::size_t i = 1; i + 1 < ts.size(); ++i) ts[i] = (i % 2 == 0) ? 0 : U64_MAX;
  EXPECT_EQ(next_difficulty(1000, ts), expected);
  EXPECT_EQ(expected, 1000u * 11 * 20 / 150);
}

}  // namespace
