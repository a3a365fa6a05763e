// Node: the running node's state and everything done to it. The chain, the mempool and the
// peer labels sit behind NodeLocks (lock_order.hpp); callers only call these methods, which
// take and release the locks themselves and hand back copies.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "node/chain_indexes.hpp"
#include "node/chain_writer.hpp"
#include "node/gossip.hpp"
#include "node/hash_chain_cache.hpp"
#include "node/limits.hpp"
#include "node/lock_order.hpp"
#include "node/metrics.hpp"
#include "node/parallel_verifier.hpp"
#include "node/prepared_tx.hpp"
#include "node/search_interrupt.hpp"
#include "node/signature_cache.hpp"
#include "node/sync_status.hpp"
#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"
#include "runtime/broadcast.hpp"

namespace rilo::node {

inline constexpr std::string_view PROTOCOL_NAME = "Rilo (RILO)";
inline constexpr std::string_view PROTOCOL_VERSION = "1.3";

// What became of a block that was not refused.
enum class AcceptStatus {
  Stored,         // on the main chain now: it extended the tip or its branch took over
  Ignored,        // known already, or not above the tip with nothing to build on
  SideBranch,     // kept (valid as far as its parent allows) on a branch with no more work
  UnknownParent,  // its parent is neither a main-chain block nor a kept branch block
};

// A block's acceptance when it is not refused. For UnknownParent, `former_refusal` is what a
// node without branches answered for it (empty: it ignored the block), so that RPC answers
// stay as they were.
struct Accepted {
  AcceptStatus status = AcceptStatus::Ignored;
  std::string former_refusal;

  bool stored() const { return status == AcceptStatus::Stored; }
};

// Outcome of accepting a block: what became of it, or the refusal text.
using AcceptOutcome = Result<Accepted, std::string>;

// Whether the outcome put the block on the main chain.
inline bool stored(const AcceptOutcome& outcome) {
  return outcome.ok() && outcome->stored();
}

// Outcome of offering a run of blocks: how many of them ended on the main chain, and whether
// the run reached a block whose parent is unknown (the lowest such height).
struct AcceptRun {
  std::uint64_t stored = 0;
  std::uint64_t kept = 0;     // newly kept on a side branch (a block known already is not)
  std::string first_refusal;  // the refusal text of the first block refused, if any
  bool unknown_parent = false;
  std::uint64_t first_unknown_height = 0;
};

// One known tip: the main chain's or a kept side branch's.
struct ChainTipEntry {
  std::uint64_t height = 0;
  std::string hash;
  u128 work = 0;                    // cumulative work after this tip
  std::uint64_t branch_length = 0;  // blocks above the fork point (0 for the main chain)
  // "active" (main), "valid-fork" (fully validated side branch), "valid-headers" (headers
  // checked, body not yet applied)
  std::string status;

  bool operator==(const ChainTipEntry&) const = default;
};

// The start-up settings the node is built from.
struct NodeSettings {
  std::string data_dir;
  std::uint64_t chain_id = 0;
  std::optional<std::string> seed_hex;       // none: a key from system randomness
  std::optional<std::string> miner_address;  // none: the key's address
  bool create_genesis = false;               // a genesis block for an empty store
  bool mining = false;
  NodeLimits limits{};            // the policy limits of limits.hpp
  std::size_t miner_threads = 1;  // proof-of-work search threads of the miner (at least 1)
};

// The committed chain as a peer connection sees it.
struct ChainTip {
  std::uint64_t chain_id = 0;
  std::uint64_t height = 0;
  std::string tip_hash;
  bool has_any_blocks = false;

  // The height of the next block this node wants: height + 1 once it has any block, else 0.
  std::uint64_t next_height() const { return has_any_blocks ? height + 1 : 0; }
};

// The oldest pending transactions and the size of the whole mempool.
struct PendingHead {
  std::vector<wire::SignedTransaction> txs;
  std::size_t count = 0;
};

// One account as the committed state and the mempool see it, read together.
struct AccountView {
  std::uint64_t chain_id = 0;
  u128 balance = 0;
  std::uint64_t confirmed_nonce = 0;
  std::uint64_t pending_nonce = 0;  // one more than its highest pending nonce, or 0
};

// The hex hashes of the block's transactions (those whose hash can be computed).
std::set<std::string, std::less<>> tx_hashes_of(const state::Block& block);

// Current Unix time in whole seconds (never below 0).
std::uint64_t unix_time_now();

// Blocks of a difficulty below ours divided by this are not worth checking ahead.
inline constexpr std::uint64_t PREVERIFY_DIFFICULTY_SHARE = 16;

class Node {
 public:
  // The key from the seed (parse_miner_seed) or system randomness, the miner address, then
  // the store (PersistentChain::open, genesis to the miner address when asked). The first
  // failure is returned as its text; nothing is left open on failure.
  static Result<std::shared_ptr<Node>, std::string> create(const NodeSettings& settings);

  Node(PersistentChain store, crypto::KeyPair key, std::string miner_address, bool mining,
       NodeLimits limits = {}, std::size_t miner_threads = 1);

  // Where long hash chains of channel closes are verified at admission (no lock held); until
  // set, on the admitting task's own thread. Set before the node is shared.
  void set_blocking_executor(boost::asio::any_io_executor blocking) { blocking_ = blocking; }
  // The clock of admission (trial time, expiry), block acceptance and the miner (default
  // unix_time_now). Set before the node is shared.
  void set_clock_for_tests(std::function<std::uint64_t()> clock) { clock_ = std::move(clock); }
  const NodeLimits& limits() const { return limits_; }
  // Whether signatures are checked before any lock is taken (default on): a submitted
  // transaction's on the submitting task's thread, a block's on the verifier's workers. Off,
  // apply_tx checks them one by one under the chain lock: the same answers, the benchmarks'
  // baseline.
  void set_parallel_verification(bool enabled) { parallel_verification_.store(enabled); }

  // Fixed after creation: the node's own key (faucet payments), the address its blocks
  // credit (taken as given, not validated) and whether it mines.
  const crypto::KeyPair& node_key() const { return key_; }
  const std::string& miner_address() const { return miner_address_; }
  bool mining() const { return mining_; }
  // Threads of the miner's nonce search (at least 1).
  std::size_t miner_threads() const { return miner_threads_; }

  // The 19-member snapshot (build_chain_info) under all three locks.
  boost::asio::awaitable<wire::json::Value> chain_info();
  // A copy of the committed state.
  boost::asio::awaitable<state::ChainState> committed_state();
  boost::asio::awaitable<ChainTip> chain_tip();
  // Runs `action` with the committed tip while holding the chain lock (a peer greeting is
  // written under it, so no block lands between reading the tip and sending it).
  boost::asio::awaitable<boost::system::error_code> with_chain_tip(
      std::function<boost::asio::awaitable<boost::system::error_code>(const ChainTip&)> action);

  // The committed balance of `address` (0 for an unknown one).
  boost::asio::awaitable<u128> balance(std::string address);
  // The account's committed balance and nonce with its pending nonce, under chain then mempool.
  boost::asio::awaitable<AccountView> account(std::string address);
  // Next nonce of `address` counting the mempool only.
  boost::asio::awaitable<std::uint64_t> pending_nonce(std::string address);

  // The stored block at `height`; nothing when missing or unreadable.
  boost::asio::awaitable<std::optional<state::Block>> block_at(std::uint64_t height);
  // Stored blocks start .. min(start + limit - 1, tip), ascending, unreadable ones left out.
  boost::asio::awaitable<std::vector<state::Block>> blocks_from(std::uint64_t start,
                                                                std::uint64_t limit);
  // The compact JSON texts of those blocks, mostly as stored (PersistentChain::block_texts_from).
  boost::asio::awaitable<std::vector<std::string>> block_texts_from(std::uint64_t start,
                                                                    std::uint64_t limit);
  // Stored blocks from the tip down, max(count, 1) heights, unreadable ones left out.
  boost::asio::awaitable<std::vector<state::Block>> recent_blocks(std::uint64_t count);
  // The payment channel `id` of the committed state, or nothing.
  boost::asio::awaitable<std::optional<state::ChannelState>> channel(std::string id);
  // Every channel ordered by opened height, highest first, ties in ascending id; at most
  // `limit`.
  boost::asio::awaitable<std::vector<state::ChannelState>> channels_newest_first(
      std::uint64_t limit);

  // The last `limit` pending transactions concerning `address` (tx_direction), admission order.
  boost::asio::awaitable<std::vector<wire::SignedTransaction>> pending_concerning(
      std::string address, std::size_t limit);
  // A copy of the pending transactions in admission order.
  boost::asio::awaitable<std::vector<wire::SignedTransaction>> pending_transactions();
  // The first `limit` pending transactions in admission order, and how many are pending; copies
  // no more than `limit` of them.
  boost::asio::awaitable<PendingHead> pending_head(std::size_t limit);
  // The first pending transaction of hash `hash`, or nothing.
  boost::asio::awaitable<std::optional<wire::SignedTransaction>> pending_tx(Hash32 hash);
  // Where `hash` is in the stored chain (ChainIndexes::find_confirmed), or nothing.
  boost::asio::awaitable<std::optional<ConfirmedTx>> confirmed_tx(Hash32 hash);
  // The stored blocks concerning `address`, highest first (ChainIndexes::blocks_concerning).
  boost::asio::awaitable<std::vector<state::Block>> blocks_concerning(std::string address,
                                                                      std::uint64_t tx_limit);
  // The stored block whose hash is `hash` (ChainIndexes::find_block), or nothing.
  boost::asio::awaitable<std::optional<state::Block>> block_by_hash(Hash32 hash);

  // Admission: the transaction's hash, or the refusal text (nothing changes on refusal). A
  // hash admitted before is answered at once. Chain and mempool are held until it is
  // appended, so no block or other admission slips in between. A channel close is first
  // prechecked, refused above limits().max_close_steps, and its hash chain verified with no
  // lock held. Transactions expired or evicted to make room are forgotten (they may come
  // again). With `announce` a newly admitted transaction goes on the gossip channel tagged
  // with `origin`.
  boost::asio::awaitable<Result<std::string, std::string>> submit_tx(
      wire::SignedTransaction tx, bool announce, GossipOrigin origin = OWN_ORIGIN);

  // Block acceptance: what became of the block (AcceptStatus), or the refusal text ("block
  // apply failed: …", "branch refused: …" or the store's). Body against tx_root and timestamp
  // (precheck_block) are checked before it is applied. A block on a known block below the tip
  // is kept on a side branch; a branch with strictly more work than the tip, forking at most
  // limits().max_reorg_depth blocks below it, replaces the main chain in one synced batch
  // (one invalid block refuses the whole branch, nothing changed). A failed write leaves the
  // committed state as the store knows it. The block's transactions then leave the mempool,
  // the outcome is counted in the metrics under `source`, and a stored block goes on the
  // gossip channel tagged with `origin`.
  boost::asio::awaitable<AcceptOutcome> accept_block(state::Block block,
                                                     BlockSource source = BlockSource::Peer,
                                                     GossipOrigin origin = OWN_ORIGIN);
  // Offers each block in ascending height order; how many ended on the main chain and whether
  // the run met an unknown parent. Only the new tip is announced: a peer that lacks the
  // blocks below asks for them itself.
  // `made`, when given, is what prepare_blocks made for exactly these blocks in this order.
  boost::asio::awaitable<AcceptRun> accept_blocks(
      std::vector<state::Block> blocks, GossipOrigin origin = OWN_ORIGIN,
      std::shared_ptr<const PreparedBlocks> made = nullptr);
  // accept_blocks' first step on its own: sorts `blocks` into ascending height order and
  // makes, outside the chain lock, what acceptance takes from the verifier's workers, so that
  // it can run while an earlier run is still being applied. The blocks must reach
  // accept_blocks unchanged and in this order (moving the vector keeps what was made valid).
  boost::asio::awaitable<std::shared_ptr<const PreparedBlocks>> prepare_blocks(
      std::vector<state::Block>& blocks);

  // Whether `hash` (hex) names a stored main-chain block or a kept side-branch block.
  boost::asio::awaitable<bool> knows_block(std::string hash);
  // Every known tip: the main chain's first, then each side branch's tip, most work first.
  boost::asio::awaitable<std::vector<ChainTipEntry>> chain_tips();
  // The committed tip's cumulative work.
  boost::asio::awaitable<u128> tip_work();

  // The candidate block for `miner` at next_block_timestamp(committed, now), at most
  // limits().max_block_bytes of JSON: expired transactions dropped, then a copy of the
  // mempool; nonce 0. The assembly error's text on failure.
  boost::asio::awaitable<Result<state::Block, std::string>> block_template(std::string miner,
                                                                           std::uint64_t now);
  // One miner cycle: the template for the miner address at the current time, the nonce
  // search without any lock on `blocking` and miner_threads() - 1 threads of its own, then
  // block acceptance (which announces it); the stored block is returned. A search is given up and
  // the template built again when the tip moves, or when the mempool changed and the search has run
  // longer than `pace`. Failures: the assembly text, the search's failure, "mined block became
  // stale", or the acceptance refusal.
  boost::asio::awaitable<Result<state::Block, std::string>> mine_and_accept_block(
      boost::asio::any_io_executor blocking,
      std::chrono::steady_clock::duration pace = std::chrono::steady_clock::duration::max());
  // Whether the store's last write failed and none has succeeded since (a full disk, say).
  boost::asio::awaitable<bool> store_writes_failing();

  // A peer connection finished pulling what a peer offered (its last answer added nothing).
  void note_sync_round_finished() { sync_round_finished_.store(true); }
  // Returns once the store has a block, a sync round finished, or `limit` passed.
  boost::asio::awaitable<void> wait_for_first_sync(std::chrono::steady_clock::duration limit);

  // The figures of the metrics read from the committed state, the mempool and the peers.
  boost::asio::awaitable<StateGauges> state_gauges();

  // Adds (connected) or removes a peer label.
  boost::asio::awaitable<void> mark_peer_connected(std::string label, bool connected);
  boost::asio::awaitable<PeerLabels> peer_labels();

  // The gossip channel (capacity GOSSIP_CAPACITY; needs no lock).
  runtime::Broadcast<OutboundGossip>& gossip() { return gossip_; }
  // The signature cache used by admission, templates and acceptance (locks itself).
  SignatureCache& signatures() { return signatures_; }
  // The hash-chain cache used likewise (locks itself).
  HashChainCache& hash_chains() { return chains_; }
  // Peer heights and the rate of blocks stored from peers (locks itself).
  SyncStatus& sync_status() { return sync_; }
  // The locks themselves, for tests and benchmarks that stage races or inject faults.
  NodeLocks& locks_for_tests() { return locks_; }

 private:
  // accept_block without the announcement, counted under `source`; `block` must outlive the
  // call.
  // Without `settle` a block kept on a side branch is not weighed yet (its child follows in
  // the same run and is weighed with it).
  // Checks ahead, on the workers, the signatures of the leading `blocks` whose proof of work
  // meets their own difficulty, itself at least 1/PREVERIFY_DIFFICULTY_SHARE of ours; the
  // rest are checked under the lock as before, so a block that cost its sender nothing buys
  // no frame's worth of signature checks.
  // Their signers and stored texts are made there too (prepared_blocks.hpp); nothing is
  // prepared with parallel verification off.
  boost::asio::awaitable<PreparedBlocks> preverify_blocks(std::span<const state::Block> blocks);
  void note_preverify_floor(const ChainGuard& chain);
  boost::asio::awaitable<AcceptOutcome> store_block(const state::Block& block, BlockSource source,
                                                    PreparedBlock prepared, bool settle = true);
  // The chain half of store_block: what became of the block, or the refusal text.
  boost::asio::awaitable<AcceptOutcome> apply_to_chain(const state::Block& block,
                                                       PreparedBlock prepared, bool settle);
  // A block that does not extend the tip (branches on, chain lock held): ignored when known,
  // kept as a side-branch block once its header checks pass (then, with `settle`, its branch
  // weighed by settle_branch), or UnknownParent.
  boost::asio::awaitable<AcceptOutcome> accept_off_tip(ChainGuard& chain, const state::Block& block,
                                                       bool settle);
  // Weighs the kept branch ending at `tip_hash` (chain lock held): SideBranch while it has no
  // more work than the tip, refused when it forks deeper than limits().max_reorg_depth,
  // otherwise taken over.
  boost::asio::awaitable<AcceptOutcome> settle_branch(ChainGuard& chain, std::string tip_hash);
  // settle_branch under its own chain lock, for a block of a run that was kept unweighed.
  boost::asio::awaitable<AcceptOutcome> settle_kept_branch(std::string tip_hash);
  // Replaces the main chain above its first `kept` blocks by `branch` (chain lock held): the
  // store switch, the side branches, the indexes and the mempool follow, and the line is
  // logged. The refusal text (nothing changed) otherwise.
  boost::asio::awaitable<AcceptOutcome> take_over(ChainGuard& chain, std::uint64_t kept,
                                                  std::vector<state::Block> branch);
  // Announces, as the node's own, the first MAX_RETURNING_ANNOUNCED of `returning` (the
  // transactions of blocks a reorganisation took off) that are pending again: peers saw them
  // only mined, and would not mine them again otherwise.
  void announce_pending_again(const std::vector<wire::SignedTransaction>& returning,
                              const std::set<std::string, std::less<>>& pending_again);
  // Stores the blocks at the front of `blocks` that extend the tip one after another, at least
  // two of them, in one synced batch (those before a refused one); how many. 0 when fewer
  // than two link or the first is refused: the caller then offers the first on its own.
  // `prepared` holds what was made ahead for the blocks from `first` on.
  boost::asio::awaitable<std::size_t> store_linked_run(std::span<const state::Block> blocks,
                                                       const PreparedBlocks& prepared,
                                                       std::size_t first);
  // The node's prechecks of a block on its parent's state (tx_root, timestamp). The blocks of
  // `run` (the blocks from `first` on of what `prepared` was made for) use its hashes.
  BlockPrecheck block_precheck(std::span<const state::Block> run = {},
                               const PreparedBlocks* prepared = nullptr,
                               std::size_t first = 0) const;
  std::uint64_t now() const { return clock_(); }
  // Whether an item arriving from `origin` may go on the gossip channel: the node's own
  // always, a peer's only while limits().relay is on.
  bool relays(GossipOrigin origin) const { return origin == OWN_ORIGIN || limits_.relay; }
  // Before a close is admitted: its precheck on the trial view, the steps limit, then its
  // chain verified into the cache outside every lock. The refusal text, or nothing.
  boost::asio::awaitable<std::optional<std::string>> prepare_close(
      const wire::SignedTransaction& tx);
  // Forgets hashes dropped from the mempool so that they may be admitted again.
  static void forget(PersistentChain& store, const std::vector<std::string>& hashes);

  const NodeLimits limits_;
  NodeLocks locks_;
  runtime::Broadcast<OutboundGossip> gossip_{GOSSIP_CAPACITY};
  SignatureCache signatures_;
  ParallelVerifier verifier_;
  ChainWriter writer_;
  std::atomic<bool> parallel_verification_{true};
  // Our difficulty / PREVERIFY_DIFFICULTY_SHARE, as last seen under the chain lock.
  std::atomic<std::uint64_t> preverify_floor_{0};
  HashChainCache chains_;
  SearchInterrupt search_interrupt_;
  std::atomic<bool> sync_round_finished_{false};
  std::optional<boost::asio::any_io_executor> blocking_;
  std::function<std::uint64_t()> clock_ = unix_time_now;
  SyncStatus sync_;
  const crypto::KeyPair key_;
  const std::string miner_address_;
  const bool mining_;
  const std::size_t miner_threads_;
};

// What chain_info reports besides the committed state.
struct NodeSnapshotInputs {
  const state::ChainState& state;
  std::size_t mempool_count;
  const PeerLabels& peers;
  std::string_view miner_address;
  bool mining;
};

// The chain_info object of 19 members: amounts and work as decimal strings,
// "blockRewardPulse" the reward at the current height. Callers write it sorted.
wire::json::Value build_chain_info(const NodeSnapshotInputs& in);

// The start-up seed: hex with an optional lower-case "0x", exactly 32 bytes; else the
// failure text.
Result<Hash32, std::string> parse_miner_seed(std::string_view text);

}  // namespace rilo::node
