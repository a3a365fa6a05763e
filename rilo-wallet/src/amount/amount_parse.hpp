// What users type for amounts and durations on the command line.
//   parse_amount    "1.5", "1.5rilo", "1.5 RILO": coins with up to 12 decimals;
//                   "1500pulse", "1500 pulse": a whole number of pulse (the smallest unit).
//                   No sign, no exponent, no separators; the value must fit in 128 bits.
//   parse_duration  "90" or "90s" seconds, "15m", "2h", "7d", or a sum of such parts in any
//                   order ("1h30m"); the total must be above zero and fit in 64 bits.
// Failures are texts that say what was wrong with the input. Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"

namespace rilo::wallet {

Result<u128, std::string> parse_amount(std::string_view text);
Result<std::uint64_t, std::string> parse_duration(std::string_view text);

// "1.5 RILO" style display: format_rilo_amount without trailing fraction zeros (keeps one
// decimal: "10.0"), so tables stay readable while every pulse is still shown.
std::string display_rilo(u128 amount_pulse);

}  // namespace rilo::wallet
