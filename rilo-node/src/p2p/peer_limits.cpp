#include "p2p/peer_limits.hpp"

#include <algorithm>

namespace rilo::p2p {

namespace {

// `base` plus the time `length` bytes take at `rate` bytes per second (a rate of 0 counts as 1).
std::chrono::milliseconds scaled_deadline(std::chrono::milliseconds base, std::size_t rate,
                                          std::uint64_t length) {
  const std::uint64_t per_second = std::max<std::size_t>(rate, 1);
  const auto transfer_ms = static_cast<std::int64_t>(length * 1000 / per_second);
  return base + std::chrono::milliseconds(transfer_ms);
}

}  // namespace

std::chrono::milliseconds payload_deadline(const PeerLimits& limits, std::uint32_t length) {
  return scaled_deadline(limits.payload_base_deadline, limits.payload_min_rate, length);
}

std::chrono::milliseconds write_deadline(const PeerLimits& limits, std::size_t length) {
  return scaled_deadline(limits.write_base_deadline, limits.write_min_rate, length);
}

}  // namespace rilo::p2p
