// PeerNode: what a peer connection needs from the node, and nothing more, so the connection's
// message rules can be exercised without a store (node_peer.hpp binds the real node).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// What became of blocks a connection offered to block acceptance.
struct OfferOutcome {
  std::size_t stored = 0;  // now on our main chain
  bool kept = false;       // some went onto a side branch
  // The height of the first offered block whose parent we do not know; neither it nor the
  // blocks above it were taken.
  std::optional<std::uint64_t> unknown_parent_at;

  // Whether the offer taught us anything, so that pulling on may teach more.
  bool added() const { return stored > 0 || kept; }
};

// An answer's blocks, with what the node made of them before they were offered (nothing
// unless prepare_blocks made it).
struct PreparedOffer {
  std::vector<state::Block> blocks;
  std::shared_ptr<const node::PreparedBlocks> made;
};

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
  // Their compact JSON texts, as a "Blocks" answer carries them. By default written from
  // blocks_from; the node's binding reads them as stored.
  virtual boost::asio::awaitable<std::vector<std::string>> block_texts_from(
      std::uint64_t from_height, std::uint64_t limit);
  // Whether `hash` (hex) names a block of our main chain or of a kept side branch.
  virtual boost::asio::awaitable<bool> knows_block(std::string hash) = 0;
  // How far below our tip a heavier branch may still make us switch.
  virtual std::uint64_t max_reorg_depth() const = 0;
  // Whether the node keeps side branches and switches to a heavier one. Without it a
  // connection keeps to pulling: it never tells a peer of our tip in answer to a greeting.
  virtual bool reorganises() const = 0;
  // Offers the blocks, received on connection `origin`, to block acceptance in ascending height
  // order. What is stored is relayed to every connection but `origin`.
  virtual boost::asio::awaitable<OfferOutcome> accept_blocks(std::vector<state::Block> blocks,
                                                             GossipOrigin origin) = 0;
  // What accepting `blocks` would make on its way, made now (it may run while an earlier
  // offer is still applied); the blocks may come back in another order, ascending in height.
  // By default nothing is made and the blocks come back as they were.
  virtual boost::asio::awaitable<PreparedOffer> prepare_blocks(std::vector<state::Block> blocks) {
    co_return PreparedOffer{std::move(blocks), nullptr};
  }
  // accept_blocks for an offer from prepare_blocks.
  virtual boost::asio::awaitable<OfferOutcome> accept_prepared(PreparedOffer offer,
                                                               GossipOrigin origin) {
    co_return co_await accept_blocks(std::move(offer.blocks), origin);
  }
  // Offers one block from connection `origin` (refused and ignored are the same to a
  // connection). A stored block is relayed to every connection but `origin`.
  virtual boost::asio::awaitable<OfferOutcome> accept_block(state::Block block,
                                                            GossipOrigin origin) = 0;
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
