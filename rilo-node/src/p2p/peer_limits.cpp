#include "p2p/peer_limits.hpp"

#include <algorithm>

namespace rilo::p2p {

std::chrono::milliseconds payload_deadline(const PeerLimits& limits, std::uint32_t length) {
  const std::size_t rate = std::max<std::size_t>(limits.payload_min_rate, 1);
  const auto transfer_ms = static_cast<std::int64_t>(std::uint64_t{length} * 1000 / rate);
  return limits.payload_base_deadline + std::chrono::milliseconds(transfer_ms);
}

}  // namespace rilo::p2p
