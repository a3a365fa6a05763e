// The chain kept across restarts: an embedded crash-safe key-value store (RocksDB) under the
// data directory, the key layout of the chain in it, and PersistentChain, the one committed
// ChainState with its stored blocks. Not thread-safe: used only under the node's chain lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "node/block_made_ahead.hpp"
#include "node/block_text.hpp"
#include "node/parsed_block_cache.hpp"
#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/block_undo.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/hash_chain_verifier.hpp"
#include "rilo/state/signature_verifier.hpp"

namespace rocksdb {
class DB;
class WriteBatch;
}  // namespace rocksdb

namespace rilo::node {

// The one-word name of the store component, used in the open error.
inline constexpr std::string_view STORE_NAME = "rocksdb";

class KvStore {
 public:
  using Entry = std::pair<std::string, std::string>;
  // A value given in pieces: their concatenation is what is stored under `key`.
  struct PiecedEntry {
    std::string key;
    std::vector<std::string_view> pieces;
  };

  // Opens (creating when missing) the store in `directory`. Error: the store's description.
  static Result<KvStore, std::string> open(const std::string& directory);

  KvStore(KvStore&&) noexcept;
  KvStore& operator=(KvStore&&) noexcept;
  ~KvStore();

  // The value under `key`, nothing when absent, or the store's error description.
  Result<std::optional<std::string>, std::string> get(std::string_view key) const;
  // Applies `pieced`, then `entries`, then deletes `erased`, as one batch and returns only once
  // the log holding them is on disk: after a crash either all of it is there or none is. A failed
  // write (a full disk, say) leaves the library's handle unable to write again, so the next
  // write first reopens the store, once the disk has room for that; until it can, writes fail
  // with the failed write's text. Reads keep working throughout.
  Result<void, std::string> write_synced(const std::vector<Entry>& entries,
                                         const std::vector<std::string>& erased = {},
                                         const std::vector<PiecedEntry>& pieced = {});
  // Whether the last write failed and the store has not taken a write since.
  bool writes_failing() const { return writes_failing_; }
  // How many batches write_synced has written since open (diagnostics and tests).
  std::uint64_t batches_written() const { return batches_written_; }
  // Every key in byte order (diagnostics and tests).
  std::vector<std::string> keys() const;
  // Calls `visit` with each key beginning with `prefix`, highest first, until it returns
  // false. A read error ends the walk as if the keys ran out.
  void visit_prefix_descending(std::string_view prefix,
                               const std::function<bool(std::string_view key)>& visit) const;
  // Fault injection for tests: while set, write_synced writes nothing and fails with this
  // description, as a failed write of the disk would (the next write reopens the store).
  void fail_writes_with(std::optional<std::string> description) {
    write_fault_ = std::move(description);
  }

 private:
  KvStore(std::unique_ptr<rocksdb::DB> db, std::string directory);
  // Remembers a failed write (said once on the event log while writes keep failing).
  void note_write_failed(std::string description);
  // Reopens the store for a batch of `batch_bytes` after a failed write; refused, with the
  // failed write's text and the handle unchanged, while the disk has no room for it.
  Result<void, std::string> reopen_for_writes(std::size_t batch_bytes);

  // The batch for `bytes`, empty; the last one is kept, so that a block's megabytes land in
  // memory already mapped instead of in fresh pages at every write.
  rocksdb::WriteBatch& empty_batch(std::size_t bytes);

  std::unique_ptr<rocksdb::DB> db_;
  std::string directory_;
  std::unique_ptr<rocksdb::WriteBatch> batch_;
  std::size_t batch_capacity_ = 0;
  std::optional<std::string> write_fault_;
  std::uint64_t batches_written_ = 0;
  bool writes_failing_ = false;
  std::string write_error_;  // the text of the failed write, while writes_failing_
};

// The chain's key layout, the whole of it: "block:" + height as 8 big-endian bytes -> compact
// JSON of the main-chain Block (big-endian heights sort by height); "undo:" + height likewise
// -> compact JSON of that block's BlockUndo (kept for the blocks a reorganisation may take
// off; a store written before undo records existed has none); "meta:state" -> compact JSON of
// the ChainState after the newest stored block; the index keys of node/stored_indexes.hpp
// ("txh:", "blh:", "adr:", "meta:indexed"), written in the batches of the blocks they index
// (a store written before them is indexed once at open).
inline constexpr std::string_view BLOCK_KEY_PREFIX = "block:";
inline constexpr std::string_view UNDO_KEY_PREFIX = "undo:";
inline constexpr std::string_view STATE_KEY = "meta:state";

// `prefix` + height as 8 big-endian bytes.
inline std::string height_key(std::string_view prefix, std::uint64_t height) {
  std::string key(prefix);
  for (int shift = 56; shift >= 0; shift -= 8)
    key.push_back(static_cast<char>((height >> shift) & 0xff));
  return key;
}
inline std::string block_key(std::uint64_t height) {
  return height_key(BLOCK_KEY_PREFIX, height);
}
inline std::string undo_key(std::uint64_t height) {
  return height_key(UNDO_KEY_PREFIX, height);
}

// Undo records are kept this many blocks below the tip unless the node says otherwise.
inline constexpr std::uint64_t DEFAULT_UNDO_DEPTH = 1000;

// A check of a block against the state of its parent before it is applied (the node's
// tx_root and timestamp prechecks): the refusal text, or nothing.
using BlockPrecheck =
    std::function<std::optional<std::string>(const state::Block&, const state::ChainState&)>;

// What a change of the main chain did.
struct ChainSwitch {
  std::uint64_t connected = 0;             // blocks of the run now on the main chain
  std::vector<state::Block> disconnected;  // main-chain blocks taken off, ascending
  std::optional<std::string> stopped_by;   // the refusal that ended a run kept in part
};

class PersistentChain {
 public:
  // A stored snapshot is loaded as it is (the chain id is not compared, no genesis made; an
  // unreadable one fails with the JSON reader's text); stored blocks the indexes do not cover
  // yet are indexed first, with progress lines (a failed write fails the open with the store's
  // text, and the next open resumes). An empty store with a genesis address gets the genesis
  // block and its state written together (an invalid address fails with the block-validation
  // text and writes nothing); without one it stays empty with the fresh state of the chain id.
  // Store open failures read "rocksdb open error: {text}".
  static Result<PersistentChain, std::string> open(
      const std::string& data_dir, std::uint64_t chain_id,
      const std::optional<std::string>& genesis_address);

  const state::ChainState& state() const { return state_; }
  // Increases with every committed block; lets callers tell whether the state moved.
  std::uint64_t state_version() const { return state_version_; }

  // Writes the block, its index entries (replacing those of a block stored at its height) and
  // the state after it in one synced batch and only then makes state_after the committed
  // state; a failed write changes nothing (its text is returned).
  Result<void, std::string> save_block_and_state(const state::Block& block,
                                                 state::ChainState state_after);
  // Applies the block to the committed state and saves both as save_block_and_state does;
  // "block apply failed: {error}" or the store's text, the state unchanged, on failure.
  // `ahead` holds what was made for this block ahead of the write, if anything.
  Result<void, std::string> apply_and_save_block(const state::Block& block,
                                                 const state::SignatureVerifier* verifier,
                                                 const state::HashChainVerifier* chains = nullptr,
                                                 BlockMadeAhead ahead = {});

  // Replaces the main chain above its first `kept` blocks (0: all of them, genesis included)
  // with `blocks`, ascending from height `kept`: each is prechecked and applied on the state of
  // its parent, then blocks, undo records, index entries and the snapshot are written in ONE
  // synced batch (block: and undo: keys above the new tip deleted with the index entries of
  // every block taken off, undo records deeper than the undo depth pruned), and only then is
  // the new state committed. With `keep_valid_prefix` the blocks
  // before the first refused one are still committed (`stopped_by` holds the refusal);
  // otherwise, and when the first block is refused or the write fails, nothing changes and
  // the text is returned ("block apply failed: {error}", the precheck's or the store's).
  // Where an undo record below the tip is missing the fork state is rebuilt by replaying the
  // stored blocks from genesis. `ahead[i]`, where given, is what was made for blocks[i] ahead
  // of the write; the rest is made here.
  Result<ChainSwitch, std::string> switch_chain(
      std::uint64_t kept, std::span<const state::Block> blocks, bool keep_valid_prefix,
      const BlockPrecheck& precheck, const state::SignatureVerifier* verifier,
      const state::HashChainVerifier* chains, std::span<const BlockMadeAhead> ahead = {});

  // The stored undo record of the main-chain block at `height`; nothing when missing or
  // unreadable.
  std::optional<state::BlockUndo> get_undo(std::uint64_t height) const;
  // Cumulative work after the main-chain block at `height` (<= the tip's height), from its
  // undo record above it or, without one, the stored headers above it.
  u128 work_after(std::uint64_t height) const;
  // Blocks whose undo records are kept below the tip (at least 1).
  void set_undo_depth(std::uint64_t depth) { undo_depth_ = depth == 0 ? 1 : depth; }

  // Reads never fail visibly: a missing or unreadable block is simply left out, and all are
  // empty while has_any_blocks() is false. One block at a time is answered from the last few
  // kept parsed (lookups by hash meet the same blocks again); ranges are read afresh.
  std::optional<state::Block> get_block(std::uint64_t height) const;
  // Heights start .. min(start + limit - 1, height), ascending.
  std::vector<state::Block> get_blocks_from(std::uint64_t start, std::uint64_t limit) const;
  // The compact JSON texts of the blocks get_blocks_from gives, read without parsing: a stored
  // text goes out as it is when it passes a cheap check (one plain JSON object opening with its
  // block's height; parse() reads exactly these), otherwise parsed and written again, and left
  // out when it does not read as a block. Every text this node stores passes the check.
  std::vector<std::string> block_texts_from(std::uint64_t start, std::uint64_t limit) const;
  // Heights height down to height - max(count, 1) + 1 (not below 0).
  std::vector<state::Block> recent_blocks(std::uint64_t count) const;
  // Whether any block was applied (the tip is not the empty tip).
  bool has_any_blocks() const;

  // Hex hashes of every transaction admitted since open (memory only).
  std::set<std::string, std::less<>>& seen_tx_hashes() { return seen_tx_hashes_; }
  const std::set<std::string, std::less<>>& seen_tx_hashes() const { return seen_tx_hashes_; }

  // The underlying store (diagnostics and tests).
  KvStore& store() { return db_; }
  const KvStore& store() const { return db_; }
  // The stored indexes cover the main-chain blocks below this height; at most the genesis
  // block, waiting for the block after it, lies above.
  std::uint64_t indexed_count() const { return indexed_count_; }

 private:
  PersistentChain(KvStore db, state::ChainState state)
      : db_(std::move(db)), state_(std::move(state)) {}

  Result<void, std::string> write_block_and_state(const state::Block& block,
                                                  const state::ChainState& state_after);
  // The stored block at `height`, parsed, past the cache: range reads and unwinding meet each
  // block once, so keeping a copy would only cost.
  std::optional<state::Block> read_block(std::uint64_t height) const;
  // The stored heights a range read from `start` for `limit` covers, first and last; nothing
  // when it covers none.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> stored_range(std::uint64_t start,
                                                                      std::uint64_t limit) const;
  // The batch of a chain change: blocks and undos from height `first`, the snapshot, deletes
  // above the new tip up to `old_top` (none: nothing stored before), pruned undo records and
  // the index entries of the blocks written and of `replaced`, the blocks taken off.
  Result<void, std::string> write_switch(std::uint64_t first, std::span<const state::Block> blocks,
                                         std::span<const state::BlockUndo> undos,
                                         std::optional<std::uint64_t> old_top,
                                         std::span<const state::Block> replaced,
                                         const state::ChainState& state_after,
                                         std::span<const BlockMadeAhead> ahead);
  // Writes `pieced`, `entries` and `erased` with the index changes of a write from height
  // `first` of `written` over `replaced`, in one synced batch; the index count advances only
  // on success. `written_ahead[i]`, where given, may hold written[i]'s transaction hashes.
  Result<void, std::string> write_indexed(std::vector<KvStore::PiecedEntry> pieced,
                                          std::vector<KvStore::Entry> entries,
                                          std::vector<std::string> erased, std::uint64_t first,
                                          std::span<const state::Block> replaced,
                                          std::span<const state::Block> written,
                                          std::uint64_t new_count,
                                          std::span<const BlockMadeAhead> written_ahead = {});
  // Indexes the stored blocks the indexes do not cover yet (a store written before them, or a
  // reindex cut short), with progress lines; the store's text when a batch cannot be written.
  Result<void, std::string> index_stored_blocks();
  // Takes the main chain down to its first `kept` blocks in place; the blocks taken off, or
  // the text when one cannot be read.
  Result<std::vector<state::Block>, std::string> unwind_to(std::uint64_t kept);
  // Puts `blocks` back on after a failed change (they applied before, so they apply again).
  void rewind(std::span<const state::Block> blocks, std::span<const state::BlockUndo> applied,
              const state::SignatureVerifier* verifier, const state::HashChainVerifier* chains);

  KvStore db_;
  state::ChainState state_;
  std::uint64_t state_version_ = 0;
  std::uint64_t undo_depth_ = DEFAULT_UNDO_DEPTH;
  std::uint64_t indexed_count_ = 0;
  mutable ParsedBlockCache parsed_;
  std::set<std::string, std::less<>> seen_tx_hashes_;
};

}  // namespace rilo::node
