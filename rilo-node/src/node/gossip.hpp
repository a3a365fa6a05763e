#pragma once

#include <cstddef>
#include <variant>

#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

inline constexpr std::size_t GOSSIP_CAPACITY = 256;

// OutboundGossip: what the node's own producers put on the gossip channel for every peer
// connection: a block its miner found (sent to peers as "NewBlock") or a transaction
// admitted with announcing requested (sent as "NewTx"). Each connection gets its own copy.
using OutboundGossip = std::variant<state::Block, wire::SignedTransaction>;

}  // namespace rilo::node
