/*
 * Checks how typed amounts and durations become whole numbers and how pulse are shown as RILO.
 * Tables pair each input with its result or mark it as refused, and the loops name the input on
 * failure. One RILO is 10^12 pulse, so twelve decimals are the finest amount that can be written.
 */
#include "amount/amount_parse.hpp"

#include <gtest/gtest.h>

#include "rilo/wire/decimal.hpp"

namespace rilo::wallet {
namespace {

struct AmountCase {
  const char* text;
  const char* pulse;  // nullptr: refused
};

TEST(ParseAmount, CoinsAndPulse) {
  const AmountCase cases[] = {
      {"1", "1000000000000"},
      {"1.5", "1500000000000"},
      {"0.000000000001", "1"},
      {"1.5rilo", "1500000000000"},
      {"1.5 RILO", "1500000000000"},
      {"007.25", "7250000000000"},
      {"0", "0"},
      {"1500pulse", "1500"},
      {"1500 pulse", "1500"},
      {"1500PULSE", "1500"},
      {"340282366920938463463374607431768211455pulse", "340282366920938463463374607431768211455"},
      {"340282366920938463463374607.431768211455", "340282366920938463463374607431768211455"},
      // refused
      {"", nullptr},
      {"1.0000000000001", nullptr},  // 13 decimals
      {"-1", nullptr},
      {"+1", nullptr},
      {"1e5", nullptr},
      {".5", nullptr},
      {"1.", nullptr},
      {"1,5", nullptr},
      {"1.5pulse", nullptr},  // pulse are whole
      {"5 btc", nullptr},
      {"pulse", nullptr},
      {"340282366920938463463374608pulse0", nullptr},
      {"340282366920938463463374607.431768211456", nullptr},  // one pulse over 2^128 - 1
      {"340282366920938463463374607431768211456pulse", nullptr},
  };
  for (const auto& c : cases) {
    auto r = parse_amount(c.text);
    // A refusal must quote the text the user typed. EXPECT_FALSE does not end the test, so error()
    // is read only after a second look at ok().
    if (c.pulse == nullptr) {
      EXPECT_FALSE(r.ok()) << c.text;
      if (!r.ok()) {
        EXPECT_NE(r.error().find(c.text), std::string::npos) << r.error();
      }
    } else {
      ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
      EXPECT_EQ(wire::format_u128(*r), c.pulse) << c.text;
    }
  }
}

TEST(ParseDuration, UnitsAndSums) {
  // A bare number is seconds, and units add up: 1d2h3m4s is 86400 + 7200 + 180 + 4 = 93784.
  const std::pair<const char*, std::uint64_t> good[] = {
      {"90", 90},     {"90s", 90},     {"15m", 900},        {"2h", 7200},
      {"7d", 604800}, {"1h30m", 5400}, {"1d2h3m4s", 93784}, {"18446744073709551615", UINT64_MAX},
  };
  for (const auto& [text, seconds] : good) {
    auto r = parse_duration(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_EQ(*r, seconds) << text;
  }
  // 213503982334602 days times 86400 is just over 2^64 - 1, while one day less would fit. A number
  // without a unit is refused once a unit has been used, as in 1h30.
  for (const char* bad : {"", "0", "0s", "5x", "h", "1h30", "-5m", "1.5h", "213503982334602d",
                          "18446744073709551616", "1 h"}) {
    EXPECT_FALSE(parse_duration(bad).ok()) << bad;
  }
}

// At least one decimal stays, so whole amounts end in ".0".
TEST(DisplayRilo, KeepsEveryPulseWithoutTrailingZeros) {
  EXPECT_EQ(display_rilo(0), "0.0");
  EXPECT_EQ(display_rilo(1), "0.000000000001");
  EXPECT_EQ(display_rilo(1500000000000), "1.5");
  EXPECT_EQ(display_rilo(10000000000000), "10.0");
}

}  // namespace
}  // namespace rilo::wallet
