/*
 * Writes whole units, a dot and the remainder zero-padded to twelve digits: a remainder of 5 ends
 * in 000000000005.
 */
#include "rilo/state/amount.hpp"

#include "rilo/wire/decimal.hpp"

namespace rilo::state {

std::string format_rilo_amount(u128 amount_pulse) {
  std::string out = wire::format_u128(amount_pulse / PULSE_PER_RILO);
  out += '.';
  const std::string fraction = wire::format_u128(amount_pulse % PULSE_PER_RILO);
  out.append(12 - fraction.size(), '0');
  out += fraction;
  return out;
}

}  // namespace rilo::state
