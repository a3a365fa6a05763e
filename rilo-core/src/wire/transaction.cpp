/*
 * Reads the fee text of a payload of whatever kind, as a reference into that payload.
 */
#include "rilo/wire/transaction.hpp"

namespace rilo::wire {

const std::string& payload_fee_text(const TxPayload& payload) {
  // The explicit return type matters: without it the lambda would return a copy, and the reference
  // passed on would dangle.
  return std::visit([](const auto& kind) -> const std::string& { return kind.fee_pulse; }, payload);
}

}  // namespace rilo::wire
