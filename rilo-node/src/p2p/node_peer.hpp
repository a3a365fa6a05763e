#pragma once

#include <memory>

#include "node/node.hpp"
#include "p2p/peer_guards.hpp"
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

// The node seen as a PeerNode, for the listener and the bootnode connector. Each operation is
// one Node call; with_chain_tip holds the chain lock while the greeting is written. With
// guards, a block refused for good and a transaction refused by its signature or hash-chain
// check score against the connection that delivered it.
std::shared_ptr<PeerNode> node_peer(std::shared_ptr<node::Node> node,
                                    std::shared_ptr<PeerGuards> guards = nullptr);

}  // namespace rilo::p2p
