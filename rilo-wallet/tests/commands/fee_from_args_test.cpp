/*
 * Checks how the fee is taken from the command line: the base fee when --fee is absent, otherwise
 * the parsed amount, refused when it is below that base.
 */
#include <gtest/gtest.h>

#include "commands/submit_flow.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::wallet {
namespace {

// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// with a result.
Result<u128, std::string> fee_of(std::vector<std::string> argv) {
  auto args = Args::parse(argv);
  EXPECT_TRUE(args.ok());
  return fee_from_args(*args);
}

// --fee reads like --amount: a bare number is RILO, pulse needs its suffix.
TEST(FeeFromArgs, SameUnitsAsAmount) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"send"}, "100000000"},
      {{"send", "--fee", "0.0001"}, "100000000"},
      {{"send", "--fee", "100000000pulse"}, "100000000"},
      {{"send", "--fee=0.0002 RILO"}, "200000000"},
      {{"send", "--fee", "1"}, "1000000000000"},
  };
  for (const auto& [argv, pulse] : cases) {
    auto fee = fee_of(argv);
    ASSERT_TRUE(fee.ok()) << argv.back() << ": " << fee.error();
    EXPECT_EQ(wire::format_u128(*fee), pulse) << argv.back();
  }
  // Ties the literal in the table to the constant, so a changed base fee shows up here.
  EXPECT_EQ(*fee_of({"send"}), state::BASE_TX_FEE_PULSE);
}

TEST(FeeFromArgs, RefusesLessThanTheBaseFeeAndBadText) {
  // The first two are amounts just too small: 0.00009 RILO is 90000000 pulse, under the required
  // 100000000.
  for (const char* text : {"99999999pulse", "0.00009", "0", "-1", "1.5x"}) {
    auto fee = fee_of({"send", "--fee", text});
    ASSERT_FALSE(fee.ok()) << text;
  }
  EXPECT_EQ(fee_of({"send", "--fee", "5pulse"}).error(),
            "the fee must be at least 100000000 pulse (0.0001 RILO)");
}

}  // namespace
}  // namespace rilo::wallet
