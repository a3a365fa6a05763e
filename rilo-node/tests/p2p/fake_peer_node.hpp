// A node stand-in for connection tests: an in-memory chain that stores a block when it is at
// the next height and ignores every other, a record of what the connection handed over, and a
// gossip channel. With check_parents a block must also link to the tip; one whose parent is
// another known block is kept aside (unless keeps_branches is off), one whose parent is unknown
// stops the offer. It never switches branches. Used from one io_context thread only.
#pragma once

#include <algorithm>
#include <boost/asio.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "p2p/peer_node.hpp"
#include "p2p_fixtures.hpp"
#include "runtime/async_mutex.hpp"

namespace rilo::p2p::testing {

class FakePeerNode : public PeerNode {
 public:
  explicit FakePeerNode(std::uint64_t chain_id) { tip.chain_id = chain_id; }

  // A chain of `count` sample blocks, heights 0 to count - 1.
  void fill_chain(std::uint64_t count) {
    for (std::uint64_t h = 0; h < count; ++h) store(sample_block(h));
  }

  void fill_chain(const std::vector<state::Block>& blocks) {
    for (const auto& b : blocks) store(b);
  }

  boost::asio::awaitable<boost::system::error_code> with_chain_tip(ChainAction action) override {
    auto guard = co_await chain_lock.lock();
    co_return co_await action(tip);
  }
  boost::asio::awaitable<ChainTip> chain_tip() override {
    auto guard = co_await chain_lock.lock();
    co_return tip;
  }
  boost::asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t from,
                                                                std::uint64_t limit) override {
    auto guard = co_await chain_lock.lock();
    std::vector<state::Block> out;
    for (std::uint64_t h = from; h < chain.size() && out.size() < limit; ++h)
      out.push_back(chain[h]);
    co_return out;
  }
  boost::asio::awaitable<bool> knows_block(std::string hash) override { co_return knows(hash); }
  std::uint64_t max_reorg_depth() const override { return reorg_depth; }
  bool reorganises() const override { return reorganising; }
  boost::asio::awaitable<OfferOutcome> accept_blocks(std::vector<state::Block> blocks,
                                                     GossipOrigin origin) override {
    auto gate = co_await accept_gate.lock();
    origins.push_back(origin);
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
      return a.header.height < b.header.height;
    });
    offered_runs.emplace_back();
    OfferOutcome outcome;
    for (auto& b : blocks) {
      offered_runs.back().push_back(b.header.height);
      if (!offer(std::move(b), outcome)) break;
    }
    co_return outcome;
  }
  // Makes nothing, but notes which blocks the connection had prepared ahead of offering.
  boost::asio::awaitable<PreparedOffer> prepare_blocks(std::vector<state::Block> blocks) override {
    prepared_runs.emplace_back();
    for (const auto& b : blocks) prepared_runs.back().push_back(b.header.height);
    co_return PreparedOffer{std::move(blocks), nullptr};
  }
  boost::asio::awaitable<OfferOutcome> accept_block(state::Block block,
                                                    GossipOrigin origin) override {
    origins.push_back(origin);
    single_blocks.push_back(block.header.height);
    OfferOutcome outcome;
    offer(std::move(block), outcome);
    co_return outcome;
  }
  boost::asio::awaitable<void> admit_peer_tx(wire::SignedTransaction tx,
                                             GossipOrigin origin) override {
    origins.push_back(origin);
    admitted_txs.push_back(std::move(tx));
    co_return;
  }
  boost::asio::awaitable<void> mark_peer_connected(std::string label, bool connected) override {
    peer_events.emplace_back(label, connected);
    if (connected) {
      peers.insert(std::move(label));
    } else {
      peers.erase(label);
    }
    co_return;
  }
  void sync_round_finished() override { ++sync_rounds; }
  boost::asio::awaitable<void> report(PeerEvent event) override {
    events.push_back(std::move(event));
    co_return;
  }
  GossipReceiver subscribe_gossip() override { return gossip.subscribe(); }

  bool check_parents = false;
  std::optional<std::uint64_t> refuse_from;  // blocks from this height up are refused
  bool keeps_branches = true;
  bool reorganising = true;
  std::vector<PeerEvent> events;  // what the connection reported
  std::uint64_t reorg_depth = 1000;
  std::vector<std::vector<std::uint64_t>> offered_runs;   // heights of each accept_blocks call
  std::vector<std::vector<std::uint64_t>> prepared_runs;  // heights of each prepare_blocks call
  std::vector<state::Block> side;                         // kept aside, never switched to
  ChainTip tip;
  runtime::AsyncMutex chain_lock;
  runtime::AsyncMutex accept_gate;  // a test holds it to keep offered batches waiting
  std::vector<state::Block> chain;
  std::vector<std::uint64_t> single_blocks;  // heights handed to accept_block
  std::vector<wire::SignedTransaction> admitted_txs;
  std::vector<GossipOrigin> origins;
  int sync_rounds =
      0;  // answers that added nothing  // the origin of every block, batch and tx handed over
  std::set<std::string> peers;
  std::vector<std::pair<std::string, bool>> peer_events;
  runtime::Broadcast<GossipItem> gossip{256};

 private:
  void store(state::Block b) {
    tip.height = b.header.height;
    tip.tip_hash = b.hash;
    tip.has_any_blocks = true;
    chain.push_back(std::move(b));
  }
  bool knows(const std::string& hash) const {
    auto same = [&](const state::Block& b) { return b.hash == hash; };
    return std::any_of(chain.begin(), chain.end(), same) ||
           std::any_of(side.begin(), side.end(), same);
  }
  // Adds what becomes of `b` to `outcome`; false when the offer stops at it.
  bool offer(state::Block b, OfferOutcome& outcome) {
    if (refuse_from && b.header.height >= *refuse_from) return false;
    if (check_parents && !knows(b.hash) && b.header.height > 0 && !knows(b.header.prev_hash)) {
      outcome.unknown_parent_at = b.header.height;
      return false;
    }
    const bool extends =
        !check_parents || !tip.has_any_blocks || b.header.prev_hash == tip.tip_hash;
    if (b.header.height == tip.next_height() && extends) {
      store(std::move(b));
      ++outcome.stored;
    } else if (check_parents && keeps_branches && !knows(b.hash)) {
      side.push_back(std::move(b));
      outcome.kept = true;
    }
    return true;
  }
};

}  // namespace rilo::p2p::testing
