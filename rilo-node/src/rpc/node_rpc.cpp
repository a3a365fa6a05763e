/*
 * Adapts a running Node to the RpcNode interface, so that RPC methods depend on the interface
 * alone. Calls go straight to the shared Node and hand back its results; a few also add something
 * the caller does not supply, such as the current time, the block source or the announce flag. The
 * adapter keeps no state of its own besides the pointer to the Node.
 */
#include "rpc/node_rpc.hpp"

#include <utility>

#include "rilo/crypto/keys.hpp"
#include "rilo/wire/sign_transaction.hpp"

namespace rilo::rpc {

namespace asio = boost::asio;

namespace {

// The member coroutines reach node_ through this object, so it must stay alive until an awaited
// call has finished. Callers hold it by shared_ptr for that reason.
class NodeRpc final : public RpcNode {
 public:
  // The pointer must not be null: the methods dereference it without a test.
  explicit NodeRpc(std::shared_ptr<node::Node> node) : node_(std::move(node)) {}

  asio::awaitable<wire::json::Value> chain_info() override {
    co_return co_await node_->chain_info();
  }
  asio::awaitable<SyncFigures> sync_status() override {
    // The tip is awaited first and the sync figures are read after it, so no suspension falls
    // between reading the peer height and reading the rate.
    const auto tip = co_await node_->chain_tip();
    auto& sync = node_->sync_status();
    co_return SyncFigures{sync.best_peer_height(), tip.height,
                          sync.blocks_per_second_tenths(node::SyncStatus::Clock::now())};
  }
  // The address is taken by value, so the coroutine frame owns the text across the suspension and
  // can move it on to the Node. The other methods with a text argument do the same.
  asio::awaitable<u128> balance(std::string address) override {
    co_return co_await node_->balance(std::move(address));
  }
  asio::awaitable<node::AccountView> account(std::string address) override {
    co_return co_await node_->account(std::move(address));
  }
  asio::awaitable<std::optional<state::Block>> block_at(std::uint64_t height) override {
    co_return co_await node_->block_at(height);
  }
  asio::awaitable<std::vector<state::Block>> recent_blocks(std::uint64_t count) override {
    co_return co_await node_->recent_blocks(count);
  }
  asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t start,
                                                         std::uint64_t limit) override {
    co_return co_await node_->blocks_from(start, limit);
  }
  asio::awaitable<std::optional<state::Block>> block_by_hash(Hash32 hash) override {
    co_return co_await node_->block_by_hash(hash);
  }
  asio::awaitable<std::vector<node::ChainTipEntry>> chain_tips() override {
    co_return co_await node_->chain_tips();
  }
  asio::awaitable<node::PendingHead> pending_head(std::size_t limit) override {
    co_return co_await node_->pending_head(limit);
  }
  asio::awaitable<std::vector<wire::SignedTransaction>> pending_concerning(
      std::string address, std::size_t limit) override {
    co_return co_await node_->pending_concerning(std::move(address), limit);
  }
  asio::awaitable<std::optional<wire::SignedTransaction>> pending_tx(Hash32 hash) override {
    co_return co_await node_->pending_tx(hash);
  }
  asio::awaitable<std::optional<node::ConfirmedTx>> confirmed_tx(Hash32 hash) override {
    co_return co_await node_->confirmed_tx(hash);
  }
  asio::awaitable<std::vector<state::Block>> blocks_concerning(std::string address,
                                                               std::uint64_t tx_limit) override {
    co_return co_await node_->blocks_concerning(std::move(address), tx_limit);
  }
  asio::awaitable<std::string> metrics_text() override {
    // The gauges are fetched from the Node on each call, since render needs them as an argument to
    // put beside what the shared metrics object already holds.
    const node::StateGauges gauges = co_await node_->state_gauges();
    co_return node::metrics().render(gauges);
  }

  asio::awaitable<Result<std::string, std::string>> submit_tx(wire::SignedTransaction tx) override {
    // A transaction that arrives by RPC is submitted with announcing switched on.
    co_return co_await node_->submit_tx(std::move(tx), /*announce=*/true);
  }
  const std::string& node_key_address() const override { return node_->node_key().address; }
  // Signs the caller's transaction in place. The typed signing error is reduced to its display
  // text, because the interface carries errors as strings.
  Result<void, std::string> sign_with_node_key(wire::SignedTransaction& tx) const override {
    auto signed_tx = wire::sign_transaction(tx, node_->node_key());
    if (!signed_tx.ok()) return make_err(signed_tx.error().display());
    return {};
  }

  const std::string& miner_address() const override { return node_->miner_address(); }
  asio::awaitable<Result<state::Block, std::string>> block_template(std::string miner) override {
    // The clock is read here, at the time of the call, so a miner that asks again gets a template
    // for the later time.
    co_return co_await node_->block_template(std::move(miner), node::unix_time_now());
  }
  asio::awaitable<node::AcceptOutcome> submit_block(state::Block block) override {
    // The source tag tells block acceptance that this block came in by RPC. The outcome is
    // returned whole, as the submit method still has to tell an error, a former refusal and a
    // block not stored apart.
    co_return co_await node_->accept_block(std::move(block), node::BlockSource::Rpc);
  }

  asio::awaitable<std::optional<state::ChannelState>> channel(std::string id) override {
    co_return co_await node_->channel(std::move(id));
  }
  asio::awaitable<std::vector<state::ChannelState>> channels_newest_first(
      std::uint64_t limit) override {
    co_return co_await node_->channels_newest_first(limit);
  }

 private:
  // Shared ownership: the Node lives at least as long as this adapter.
  std::shared_ptr<node::Node> node_;
};

}  // namespace

// The class is local to this source file, so this function is how other code obtains one, seen
// only as an RpcNode.
std::shared_ptr<RpcNode> node_rpc(std::shared_ptr<node::Node> node) {
  return std::make_shared<NodeRpc>(std::move(node));
}

}  // namespace rilo::rpc
