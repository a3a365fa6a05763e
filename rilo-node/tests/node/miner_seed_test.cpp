/*
 * Checks how parse_miner_seed turns hex text into a 32-byte seed, and the exact error text for
 * input it refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "node/node.hpp"

namespace rilo::node {
namespace {

const std::string kDigits = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

TEST(MinerSeed, AcceptsSixtyFourDigitsWithOrWithoutLowerCasePrefix) {
  auto plain = parse_miner_seed(kDigits);
  auto prefixed = parse_miner_seed("0x" + kDigits);
  auto upper = parse_miner_seed("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(prefixed.ok());
  ASSERT_TRUE(upper.ok());
  EXPECT_EQ(*plain, *prefixed);
  EXPECT_EQ(*plain, *upper);
  // Each byte of kDigits equals its index, so the last one, at index 31, is 0x1f.
  EXPECT_EQ((*plain)[31], 0x1f);
}

TEST(MinerSeed, RefusalTexts) {
  struct Case {
    std::string seed;
    std::string error;
  };
  // The cases fix the order of the checks. A lower-case prefix is dropped first, so 0x with 63
  // digits is odd; 0X is not dropped, and its X is reported at position 1. Length comes last: 62
  // digits decode well but give only 31 bytes.
  const Case cases[] = {
      {"0X" + kDigits, "bad miner seed hex: Invalid character 'X' at position 1"},
      {kDigits.substr(0, 63), "bad miner seed hex: Odd number of digits"},
      {"0x" + kDigits.substr(0, 63), "bad miner seed hex: Odd number of digits"},
      {kDigits.substr(0, 62), "miner seed hex must be 32 bytes (64 hex chars)"},
      {kDigits + "00", "miner seed hex must be 32 bytes (64 hex chars)"},
      {"", "miner seed hex must be 32 bytes (64 hex chars)"},
      {"0x", "miner seed hex must be 32 bytes (64 hex chars)"},
      {"zz" + kDigits.substr(2), "bad miner seed hex: Invalid character 'z' at position 0"},
  };
  for (const auto& c : cases) {
    auto r = parse_miner_seed(c.seed);
    ASSERT_FALSE(r.ok()) << c.seed;
    EXPECT_EQ(r.error(), c.error) << c.seed;
  }
}

}  // namespace
}  // namespace rilo::node
