#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

inline constexpr std::size_t GOSSIP_CAPACITY = 256;
// Transactions a reorganisation makes pending again that are announced at once; well under
// the capacity, so that a deep one cannot leave every peer's writer behind.
inline constexpr std::size_t MAX_RETURNING_ANNOUNCED = GOSSIP_CAPACITY / 4;

// The peer connection an item arrived on; the node's own items (miner, RPC) carry OWN_ORIGIN,
// which no connection has.
using GossipOrigin = std::uint64_t;
inline constexpr GossipOrigin OWN_ORIGIN = 0;

using GossipPayload = std::variant<state::Block, wire::SignedTransaction>;

// What goes on the gossip channel for every peer connection: a block the node stored (sent to
// peers as "NewBlock") or a transaction it admitted for announcing (sent as "NewTx"), tagged
// with the connection it came from so that it is never sent back there. Each connection gets
// its own copy.
struct OutboundGossip {
  explicit OutboundGossip(GossipPayload payload_in, GossipOrigin origin_in = OWN_ORIGIN)
      : payload(std::move(payload_in)), origin(origin_in) {}

  GossipPayload payload;
  GossipOrigin origin = OWN_ORIGIN;
};

}  // namespace rilo::node
