// Amounts of the chain: unsigned 128-bit counts of pulse, the smallest unit.
// One coin is PULSE_PER_RILO pulse (twelve decimals).
//
// format_rilo_amount gives the display form in coins: the whole part in decimal
// without leading zeros, ".", then the fraction as exactly 12 digits
// (0 -> "0.000000000000", 8000000000000 -> "8.000000000000"). No unit, no separators.
#pragma once

#include <string>

#include "rilo/common/types.hpp"

namespace rilo::state {

inline constexpr u128 PULSE_PER_RILO = 1'000'000'000'000;

std::string format_rilo_amount(u128 amount_pulse);

}  // namespace rilo::state
