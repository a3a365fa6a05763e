#include "p2p/node_peer.hpp"

#include <utility>

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {

class NodePeer final : public PeerNode {
 public:
  explicit NodePeer(std::shared_ptr<node::Node> node) : node_(std::move(node)) {}

  asio::awaitable<boost::system::error_code> with_chain_tip(ChainAction action) override {
    co_return co_await node_->with_chain_tip(std::move(action));
  }

  asio::awaitable<ChainTip> chain_tip() override { co_return co_await node_->chain_tip(); }

  asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t from_height,
                                                         std::uint64_t limit) override {
    co_return co_await node_->blocks_from(from_height, limit);
  }

  asio::awaitable<std::size_t> accept_blocks(std::vector<state::Block> blocks,
                                             GossipOrigin origin) override {
    const auto stored = co_await node_->accept_blocks(std::move(blocks), origin);
    co_return static_cast<std::size_t>(stored);
  }

  asio::awaitable<void> accept_block(state::Block block, GossipOrigin origin) override {
    (void)co_await node_->accept_block(std::move(block), node::BlockSource::Peer, origin);
  }

  asio::awaitable<void> admit_peer_tx(wire::SignedTransaction tx, GossipOrigin origin) override {
    (void)co_await node_->submit_tx(std::move(tx), /*announce=*/true, origin);
  }

  asio::awaitable<void> mark_peer_connected(std::string label, bool connected) override {
    co_await node_->mark_peer_connected(std::move(label), connected);
  }

  void sync_round_finished() override { node_->note_sync_round_finished(); }

  GossipReceiver subscribe_gossip() override { return node_->gossip().subscribe(); }

 private:
  std::shared_ptr<node::Node> node_;
};

}  // namespace

std::shared_ptr<PeerNode> node_peer(std::shared_ptr<node::Node> node) {
  return std::make_shared<NodePeer>(std::move(node));
}

}  // namespace rilo::p2p
