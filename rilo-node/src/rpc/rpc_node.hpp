// RpcNode: what the JSON-RPC methods need from the node, and nothing more, so every method can
// be exercised against a fake (node_rpc.hpp binds the real node). Every operation takes the
// node's locks it needs itself and releases them before returning; answers are copies.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "node/chain_indexes.hpp"
#include "node/node.hpp"
#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::rpc {

// How far the node is behind its peers, read together.
struct SyncFigures {
  std::uint64_t best_peer_height = 0;          // highest height a connected peer has shown
  std::uint64_t height = 0;                    // the committed tip's height
  std::uint64_t blocks_per_second_tenths = 0;  // blocks from peers over the last 10 s, in 0.1/s
};

class RpcNode {
 public:
  virtual ~RpcNode() = default;

  // The 19-member node snapshot (also the body of "/health").
  virtual boost::asio::awaitable<wire::json::Value> chain_info() = 0;
  // The sync figures: peers' best height, own height, the recent rate of blocks from peers.
  virtual boost::asio::awaitable<SyncFigures> sync_status() = 0;
  // The committed balance of `address` (0 for an unknown one).
  virtual boost::asio::awaitable<u128> balance(std::string address) = 0;
  // Chain id, balance, confirmed nonce and pending nonce of `address`, read together.
  virtual boost::asio::awaitable<node::AccountView> account(std::string address) = 0;
  // The stored block at `height`, or nothing (missing or unreadable).
  virtual boost::asio::awaitable<std::optional<state::Block>> block_at(std::uint64_t height) = 0;
  // Stored blocks from the tip down, max(count, 1) heights, unreadable ones left out.
  virtual boost::asio::awaitable<std::vector<state::Block>> recent_blocks(std::uint64_t count) = 0;
  // Stored blocks start .. min(start + limit - 1, tip), ascending, unreadable ones left out.
  virtual boost::asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t start,
                                                                        std::uint64_t limit) = 0;
  // The stored block whose hash is `hash`, or nothing.
  virtual boost::asio::awaitable<std::optional<state::Block>> block_by_hash(Hash32 hash) = 0;
  // Every known tip: the main chain's first, then each side branch's, most work first.
  virtual boost::asio::awaitable<std::vector<node::ChainTipEntry>> chain_tips() = 0;

  // The first `limit` pending transactions in admission order, and the mempool's size.
  virtual boost::asio::awaitable<node::PendingHead> pending_head(std::size_t limit) = 0;
  // The last `limit` pending transactions concerning `address` (tx_direction), admission order.
  virtual boost::asio::awaitable<std::vector<wire::SignedTransaction>> pending_concerning(
      std::string address, std::size_t limit) = 0;
  // The first pending transaction of hash `hash`, or nothing.
  virtual boost::asio::awaitable<std::optional<wire::SignedTransaction>> pending_tx(
      Hash32 hash) = 0;
  // The highest stored block holding `hash` with the transaction's position, or nothing.
  virtual boost::asio::awaitable<std::optional<node::ConfirmedTx>> confirmed_tx(Hash32 hash) = 0;
  // Stored blocks concerning `address`, highest first, until they hold `tx_limit` such
  // transactions.
  virtual boost::asio::awaitable<std::vector<state::Block>> blocks_concerning(
      std::string address, std::uint64_t tx_limit) = 0;
  // The metrics of the process in the text exposition format, with the node's current state.
  virtual boost::asio::awaitable<std::string> metrics_text() = 0;

  // Admits a transaction and announces it to peers: its hash, or the refusal text.
  virtual boost::asio::awaitable<Result<std::string, std::string>> submit_tx(
      wire::SignedTransaction tx) = 0;
  // The address of the node's own key, which pays faucet transfers.
  virtual const std::string& node_key_address() const = 0;
  // Signs `tx` with the node's key (wire::sign_transaction); on refusal its display text and
  // `tx` unchanged.
  virtual Result<void, std::string> sign_with_node_key(wire::SignedTransaction& tx) const = 0;

  // The address the node's blocks credit.
  virtual const std::string& miner_address() const = 0;
  // The candidate block for `miner` at the current time (nonce 0), or the assembly error.
  virtual boost::asio::awaitable<Result<state::Block, std::string>> block_template(
      std::string miner) = 0;
  // Block acceptance: stored (and announced to peers), ignored (at or below the tip) or the refusal
  // text.
  virtual boost::asio::awaitable<node::AcceptOutcome> submit_block(state::Block block) = 0;

  // The payment channel `id` (as stored, no prefix) of the committed state, or nothing.
  virtual boost::asio::awaitable<std::optional<state::ChannelState>> channel(std::string id) = 0;
  // Channels by opened height, highest first, ties in ascending id; at most `limit`.
  virtual boost::asio::awaitable<std::vector<state::ChannelState>> channels_newest_first(
      std::uint64_t limit) = 0;
};

}  // namespace rilo::rpc
