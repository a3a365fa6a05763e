/*
 * Checks decimal reading and writing for 128-bit and 64-bit unsigned integers. Fixed texts go
 * through the parsers and are compared with a value or an exact error message. A set of values
 * then goes through the writer and back through the 128-bit parser.
 */
#include "rilo/wire/decimal.hpp"

#include <gtest/gtest.h>

using rilo::u128;
using rilo::U128_MAX;
using rilo::wire::format_u128;
using rilo::wire::parse_u128_decimal;
using rilo::wire::parse_u64_decimal;

namespace {
const std::string MAX_TEXT = "340282366920938463463374607431768211455";
const std::string EMPTY = "cannot parse integer from empty string";
const std::string DIGIT = "invalid digit found in string";
const std::string LARGE = "number too large to fit in target type";
}  // namespace

TEST(Decimal, AcceptedTexts) {
  // A long run of leading zeros still gives 5, so the number of characters alone does not decide
  // overflow.
  for (const char* text : {"5", "05", "+5", "0000000000000000000000000000000000000000000005"}) {
    auto r = parse_u128_decimal(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_TRUE(*r == 5) << text;
  }
  auto max = parse_u128_decimal(MAX_TEXT);
  ASSERT_TRUE(max.ok());
  EXPECT_TRUE(*max == U128_MAX);
  EXPECT_TRUE(*parse_u128_decimal("0") == 0);
}

TEST(Decimal, RefusedTextsWithTheirMessages) {
  // A lone sign counts as a bad digit, not as empty text, and a minus sign is refused even before
  // a digit.
  const std::pair<std::string, std::string> cases[] = {
      {"", EMPTY},
      {"+", DIGIT},
      {"-", DIGIT},
      {"-5", DIGIT},
      {" 5", DIGIT},
      {"5 ", DIGIT},
      {"++5", DIGIT},
      {"+-5", DIGIT},
      {"5a", DIGIT},
      {"0x10", DIGIT},
      {"340282366920938463463374607431768211456", LARGE},  // 2^128
      {"999999999999999999999999999999999999999999", LARGE},
      {"340282366920938463463374607431768211456x", DIGIT},  // characters are checked first
  };
  for (const auto& [text, message] : cases) {
    auto r = parse_u128_decimal(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

TEST(Decimal, U64Bounds) {
  EXPECT_EQ(*parse_u64_decimal("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_u64_decimal("18446744073709551616").error(), LARGE);
  EXPECT_EQ(parse_u64_decimal("").error(), EMPTY);
}

TEST(Decimal, FormatRoundTripsAcrossChunkBoundaries) {
  // The cast makes ten19 * ten19 a 128-bit product: 10^38 still fits below 2^128, about 3.4 *
  // 10^38, while 64 bits would wrap.
  const u128 ten19 = static_cast<u128>(10'000'000'000'000'000'000ULL);
  const u128 values[] = {0,
                         1,
                         9,
                         10,
                         UINT64_MAX,
                         ten19,
                         ten19 - 1,
                         ten19 * ten19,
                         ten19 * ten19 - 1,
                         static_cast<u128>(UINT64_MAX) + 1,
                         U128_MAX};
  for (u128 v : values) {
    const std::string text = format_u128(v);
    auto back = parse_u128_decimal(text);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_TRUE(*back == v) << text;
    // The parser accepts "05" as 5, so the round trip alone would not notice a padded text. Zero
    // itself is the exception, written as "0".
    EXPECT_TRUE(text == "0" || text[0] != '0') << text;
  }
  EXPECT_EQ(format_u128(U128_MAX), MAX_TEXT);
  EXPECT_EQ(format_u128(ten19), "10000000000000000000");
  EXPECT_EQ(format_u128(ten19 * ten19), "100000000000000000000000000000000000000");
}
