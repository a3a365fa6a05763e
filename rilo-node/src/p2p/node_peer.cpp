#include "p2p/node_peer.hpp"

#include <utility>

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {

ChainTip tip_of(const node::PersistentChain& chain) {
  const auto& state = chain.state();
  return ChainTip{state.chain_id, state.height, state.tip_hash, chain.has_any_blocks()};
}

class NodePeer final : public PeerNode {
 public:
  explicit NodePeer(std::shared_ptr<node::NodeShared> shared) : shared_(std::move(shared)) {}

  asio::awaitable<boost::system::error_code> with_chain_tip(ChainAction action) override {
    auto chain = co_await shared_->chain.lock();
    const ChainTip tip = tip_of(*chain);
    co_return co_await action(tip);
  }

  asio::awaitable<ChainTip> chain_tip() override {
    auto chain = co_await shared_->chain.lock();
    co_return tip_of(*chain);
  }

  asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t from_height,
                                                         std::uint64_t limit) override {
    auto chain = co_await shared_->chain.lock();
    co_return chain->get_blocks_from(from_height, limit);
  }

  asio::awaitable<std::size_t> accept_blocks(std::vector<state::Block> blocks) override {
    const auto stored = co_await shared_->accept_blocks(std::move(blocks));
    co_return static_cast<std::size_t>(stored);
  }

  asio::awaitable<void> accept_block(state::Block block) override {
    (void)co_await shared_->accept_block_from_peer(std::move(block));
  }

  asio::awaitable<void> admit_peer_tx(wire::SignedTransaction tx) override {
    (void)co_await shared_->submit_tx(std::move(tx), /*announce=*/false);
  }

  asio::awaitable<void> mark_peer_connected(std::string label, bool connected) override {
    co_await shared_->mark_peer_connected(std::move(label), connected);
  }

  GossipReceiver subscribe_gossip() override { return shared_->gossip.subscribe(); }

 private:
  std::shared_ptr<node::NodeShared> shared_;
};

}  // namespace

std::shared_ptr<PeerNode> node_peer(std::shared_ptr<node::NodeShared> shared) {
  return std::make_shared<NodePeer>(std::move(shared));
}

}  // namespace rilo::p2p
