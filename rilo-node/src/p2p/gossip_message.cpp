/*
 * Moves the block or transaction out of a gossip item into the message that announces it.
 */
#include "p2p/gossip_message.hpp"

#include <utility>
#include <variant>

namespace rilo::p2p {

P2pMessage gossip_message(GossipItem item) {
  if (auto* block = std::get_if<state::Block>(&item)) return NewBlock{std::move(*block)};
  return NewTx{std::get<wire::SignedTransaction>(std::move(item))};
}

}  // namespace rilo::p2p
