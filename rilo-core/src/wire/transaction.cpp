#include "rilo/wire/transaction.hpp"

namespace rilo::wire {

std::string_view payload_type_name(const TxPayload& payload) {
  static constexpr std::string_view NAMES[] = {"Transfer", "OpenChannel", "CloseChannel",
                                               "RefundChannel"};
  return NAMES[payload.index()];
}

std::uint8_t payload_kind_byte(const TxPayload& payload) {
  return static_cast<std::uint8_t>(payload.index() + 1);
}

const std::string& payload_fee_text(const TxPayload& payload) {
  return std::visit([](const auto& kind) -> const std::string& { return kind.fee_pulse; }, payload);
}

}  // namespace rilo::wire
