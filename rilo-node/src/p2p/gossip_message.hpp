// The peer message that carries an item of the node's gossip channel: a block becomes
// "NewBlock", a transaction "NewTx".
#pragma once

#include "p2p/message.hpp"
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

P2pMessage gossip_message(GossipItem item);

}  // namespace rilo::p2p
