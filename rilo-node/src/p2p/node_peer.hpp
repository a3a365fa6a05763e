// The node's shared state seen as a PeerNode, for the listener and the bootnode connector:
//
//   run_p2p_listener(acceptor, p2p::node_peer(shared));
//   p2p::run_bootnode_connector(executor, bootnodes, p2p::node_peer(shared));
//
// Each operation takes the node's locks through NodeShared (chain before mempool before
// peers); with_chain_tip holds the chain lock while the greeting is written.
#pragma once

#include <memory>

#include "node/shared.hpp"
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

std::shared_ptr<PeerNode> node_peer(std::shared_ptr<node::NodeShared> shared);

}  // namespace rilo::p2p
