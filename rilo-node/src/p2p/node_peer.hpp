#pragma once

#include <memory>

#include "node/node.hpp"
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

// The node seen as a PeerNode, for the listener and the bootnode connector. Each operation is
// one Node call; with_chain_tip holds the chain lock while the greeting is written.
std::shared_ptr<PeerNode> node_peer(std::shared_ptr<node::Node> node);

}  // namespace rilo::p2p
