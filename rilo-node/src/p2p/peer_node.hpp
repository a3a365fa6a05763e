// PeerNode: what a peer connection needs from the node, and nothing more, so the connection's
// message rules can be exercised without a store (node_peer.hpp binds the real node).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "node/gossip.hpp"
#include "node/node.hpp"
#include "p2p/peer_event.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"
#include "runtime/broadcast.hpp"

namespace rilo::p2p {

// The committed chain as a connection sees it.
using ChainTip = node::ChainTip;

// An item of the node's gossip channel: a block it stored or a transaction it admitted, with
// the connection it came from.
using GossipItem = node::OutboundGossip;
using GossipOrigin = node::GossipOrigin;
using GossipReceiver = runtime::BroadcastReceiver<GossipItem>;

class PeerNode {
 public:
  using ChainAction =
      std::function<boost::asio::awaitable<boost::system::error_code>(const ChainTip&)>;

  virtual ~PeerNode() = default;

  // Runs `action` with the committed tip while holding the chain lock.
  virtual boost::asio::awaitable<boost::system::error_code> with_chain_tip(ChainAction action) = 0;
  virtual boost::asio::awaitable<ChainTip> chain_tip() = 0;
  // Stored blocks from `from_height` up, at most `limit`, ascending.
  virtual boost::asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t from_height,
                                                                        std::uint64_t limit) = 0;
  // Offers the blocks, received on connection `origin`, to block acceptance in ascending height
  // order; how many were stored. What is stored is relayed to every connection but `origin`.
  virtual boost::asio::awaitable<std::size_t> accept_blocks(std::vector<state::Block> blocks,
                                                            GossipOrigin origin) = 0;
  // Offers one block from connection `origin`; true when it was stored (ignored and refused
  // are the same to a connection). A stored block is relayed to every connection but `origin`.
  virtual boost::asio::awaitable<bool> accept_block(state::Block block, GossipOrigin origin) = 0;
  // Admits a transaction from connection `origin`; a newly admitted one is relayed to every
  // connection but `origin`. The outcome is not needed.
  virtual boost::asio::awaitable<void> admit_peer_tx(wire::SignedTransaction tx,
                                                     GossipOrigin origin) = 0;
  virtual boost::asio::awaitable<void> mark_peer_connected(std::string label, bool connected) = 0;
  // Told when a peer's answer added no block: what it offered has been pulled.
  virtual void sync_round_finished() = 0;
  virtual GossipReceiver subscribe_gossip() = 0;
  // Hears what happened on a connection or a bootnode loop; ignored unless a binding cares.
  virtual boost::asio::awaitable<void> report(PeerEvent event) {
    (void)event;
    co_return;
  }
};

}  // namespace rilo::p2p
