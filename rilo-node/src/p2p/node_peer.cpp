/*
 * Adapts the node to the PeerNode interface that peer connections talk to. Most calls forward
 * straight to the node. The ones that offer blocks or transactions also translate the node's
 * verdict, into an OfferOutcome for blocks and, on a refusal, into penalty points charged to the
 * delivering connection. Block batches can be prepared first and applied later, and an unprepared
 * batch takes the same path with nothing prepared. Events reported by connections update the
 * node's sync figures before a log line is written.
 */
#include "p2p/node_peer.hpp"

#include <utility>
#include <variant>

#include "node/node_log.hpp"
#include "node/sync_status.hpp"
#include "p2p/refusal_penalty.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {

class NodePeer final : public PeerNode {
 public:
  NodePeer(std::shared_ptr<node::Node> node, std::shared_ptr<PeerGuards> guards)
      : node_(std::move(node)), guards_(std::move(guards)) {}

  asio::awaitable<boost::system::error_code> with_chain_tip(ChainAction action) override {
    co_return co_await node_->with_chain_tip(std::move(action));
  }

  asio::awaitable<ChainTip> chain_tip() override { co_return co_await node_->chain_tip(); }

  asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t from_height,
                                                         std::uint64_t limit) override {
    co_return co_await node_->blocks_from(from_height, limit);
  }

  asio::awaitable<std::vector<std::string>> block_texts_from(std::uint64_t from_height,
                                                             std::uint64_t limit) override {
    co_return co_await node_->block_texts_from(from_height, limit);
  }

  asio::awaitable<bool> knows_block(std::string hash) override {
    co_return co_await node_->knows_block(std::move(hash));
  }

  std::uint64_t max_reorg_depth() const override { return node_->limits().max_reorg_depth; }
  bool reorganises() const override { return node_->limits().reorganise; }

  asio::awaitable<OfferOutcome> accept_blocks(std::vector<state::Block> blocks,
                                              GossipOrigin origin) override {
    // Named first: GCC 12 destroys temporaries of a co_await expression twice.
    PreparedOffer offer{std::move(blocks), nullptr};
    co_return co_await accept_prepared(std::move(offer), origin);
  }

  asio::awaitable<PreparedOffer> prepare_blocks(std::vector<state::Block> blocks) override {
    // `blocks` is still needed here and is moved out only once this await has finished, so the
    // offer carries the blocks in whatever order preparation left them.
    auto made = co_await node_->prepare_blocks(blocks);
    co_return PreparedOffer{std::move(blocks), std::move(made)};
  }

  asio::awaitable<OfferOutcome> accept_prepared(PreparedOffer offer, GossipOrigin origin) override {
    const node::AcceptRun run =
        co_await node_->accept_blocks(std::move(offer.blocks), origin, std::move(offer.made));
    OfferOutcome outcome;
    // The outcome starts as nothing stored, nothing kept and no unknown parent, so the lines below
    // set only what the run reports.
    outcome.stored = static_cast<std::size_t>(run.stored);
    if (run.unknown_parent) outcome.unknown_parent_at = run.first_unknown_height;
    // Set only when nothing reached the main chain: stored 0 and kept 2 gives true, stored 3 and
    // kept 2 gives false. OfferOutcome::added() is true in both cases.
    outcome.kept = run.stored == 0 && run.kept > 0;
    // Independent of the counts above: a run that stored some blocks before a refusal is still
    // scored. Many refusals map to 0 points.
    if (!run.first_refusal.empty()) penalise(origin, block_refusal_points(run.first_refusal));
    co_return outcome;
  }

  asio::awaitable<OfferOutcome> accept_block(state::Block block, GossipOrigin origin) override {
    // Read before the move below, since the block's contents can't be relied on afterwards and the
    // unknown-parent case needs the height.
    const std::uint64_t height = block.header.height;
    const auto accepted =
        co_await node_->accept_block(std::move(block), node::BlockSource::Peer, origin);
    OfferOutcome outcome;
    if (!accepted.ok()) {
      penalise(origin, block_refusal_points(accepted.error()));
      // A refused block returns the default outcome, so added() is false and the caller can't tell
      // a refusal from a block that was ignored.
      co_return outcome;
    }
    outcome.stored = accepted->stored() ? 1 : 0;
    outcome.kept = accepted->status == node::AcceptStatus::SideBranch;
    if (accepted->status == node::AcceptStatus::UnknownParent) outcome.unknown_parent_at = height;
    co_return outcome;
  }

  asio::awaitable<void> admit_peer_tx(wire::SignedTransaction tx, GossipOrigin origin) override {
    const auto admitted = co_await node_->submit_tx(std::move(tx), /*announce=*/true, origin);
    if (!admitted.ok()) penalise(origin, tx_refusal_points(admitted.error()));
  }

  asio::awaitable<void> mark_peer_connected(std::string label, bool connected) override {
    co_await node_->mark_peer_connected(std::move(label), connected);
  }

  void sync_round_finished() override { node_->note_sync_round_finished(); }

  GossipReceiver subscribe_gossip() override { return node_->gossip().subscribe(); }

  asio::awaitable<void> report(PeerEvent event) override {
    auto& sync = node_->sync_status();
    if (const auto* greeted = std::get_if<PeerGreeted>(&event)) {
      sync.peer_height(greeted->label, greeted->height);
      // A repeated greeting refreshes the peer's height but gets no log line of its own.
      if (greeted->repeat) co_return;
    } else if (const auto* left = std::get_if<PeerLeft>(&event)) {
      sync.peer_gone(left->label);
    } else if (const auto* blocks = std::get_if<BlocksFromPeer>(&event)) {
      // note_blocks takes a reference into `event`, which lives in this coroutine's frame;
      // awaiting it here keeps that reference valid.
      co_await note_blocks(*blocks);
      co_return;
    }
    // Reached by first greetings, departures and the event kinds without a branch above, which are
    // only logged.
    node::log_event(describe(event));
  }

 private:
  // Does nothing without guards, or when the refusal is worth 0 points.
  void penalise(GossipOrigin origin, std::uint32_t points) {
    if (guards_ && points > 0) guards_->conduct.penalise_origin(origin, points);
  }

  // While behind the best peer, one progress line every few seconds stands for the blocks;
  // once level, each stored block (or batch) gets its own line.
  asio::awaitable<void> note_blocks(const BlocksFromPeer& blocks) {
    auto& sync = node_->sync_status();
    const auto now = node::SyncStatus::Clock::now();
    sync.blocks_stored(blocks.count, now);
    // Must come before best_peer_height() is read, so that the comparison below takes this peer's
    // newest block into account.
    sync.peer_height(blocks.label, blocks.last_height);
    const ChainTip tip = co_await node_->chain_tip();
    const std::uint64_t best = sync.best_peer_height();
    // With our tip at 120 and the best peer at 120 the batch is logged; with the best peer at 500
    // only a progress line may appear, when one is due.
    if (tip.height >= best) {
      node::log_event(describe(PeerEvent{blocks}));
    } else if (sync.progress_line_due(now)) {
      node::log_event("sync: height " + std::to_string(tip.height) + " of " + std::to_string(best) +
                      ", " + node::format_tenths(sync.blocks_per_second_tenths(now)) + " blocks/s");
    }
  }

  // Dereferenced without a check, so it must not be null; `guards_` may be.
  std::shared_ptr<node::Node> node_;
  std::shared_ptr<PeerGuards> guards_;
};

}  // namespace

std::shared_ptr<PeerNode> node_peer(std::shared_ptr<node::Node> node,
                                    std::shared_ptr<PeerGuards> guards) {
  return std::make_shared<NodePeer>(std::move(node), std::move(guards));
}

}  // namespace rilo::p2p
