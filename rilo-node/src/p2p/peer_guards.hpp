#pragma once

#include <memory>

#include "p2p/frame_budget.hpp"
#include "p2p/inbound_slots.hpp"
#include "p2p/misbehaviour.hpp"
#include "p2p/peer_limits.hpp"

namespace rilo::p2p {

// What the listener, the connections and the bootnode loops of one node share to hold their
// peers to the limits: the settings, the frame byte budget, the misbehaviour scores and the
// inbound caps.
struct PeerGuards {
  explicit PeerGuards(const PeerLimits& settings)
      : limits(settings),
        frames(settings.frame_bytes_in_flight),
        conduct(settings.ban_score, settings.ban_time),
        inbound(std::make_shared<InboundSlots>(settings.max_inbound, settings.max_per_address)) {}

  const PeerLimits limits;
  FrameBudget frames;
  Misbehaviour conduct;
  std::shared_ptr<InboundSlots> inbound;
};

inline std::shared_ptr<PeerGuards> make_peer_guards(const PeerLimits& limits = {}) {
  return std::make_shared<PeerGuards>(limits);
}

}  // namespace rilo::p2p
