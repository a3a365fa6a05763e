#include "node/store.hpp"

#include <rocksdb/db.h>
#include <rocksdb/options.h>
#include <rocksdb/write_batch.h>

#include <algorithm>

#include "node/metrics.hpp"
#include "node/node_log.hpp"
#include "node/store_options.hpp"
#include "node/stored_indexes.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/state/network.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::node {

KvStore::KvStore(std::unique_ptr<rocksdb::DB> db, std::string directory)
    : db_(std::move(db)), directory_(std::move(directory)) {}
KvStore::KvStore(KvStore&&) noexcept = default;
KvStore& KvStore::operator=(KvStore&&) noexcept = default;
KvStore::~KvStore() = default;

Result<KvStore, std::string> KvStore::open(const std::string& directory) {
  rocksdb::DB* raw = nullptr;
  rocksdb::Status status = rocksdb::DB::Open(store_options(), directory, &raw);
  if (!status.ok()) return make_err(status.ToString());
  return KvStore(std::unique_ptr<rocksdb::DB>(raw), directory);
}

Result<std::optional<std::string>, std::string> KvStore::get(std::string_view key) const {
  std::string value;
  rocksdb::Status status =
      db_->Get(rocksdb::ReadOptions(), rocksdb::Slice(key.data(), key.size()), &value);
  if (status.IsNotFound()) return std::optional<std::string>{};
  if (!status.ok()) return make_err(status.ToString());
  return std::optional<std::string>{std::move(value)};
}

namespace {

// The bytes a batch of these entries takes, so that it is allocated once: large blocks would
// otherwise be copied again at every doubling of the batch.
std::size_t batch_bytes(const std::vector<KvStore::Entry>& entries,
                        const std::vector<std::string>& erased,
                        const std::vector<KvStore::PiecedEntry>& pieced) {
  constexpr std::size_t HEADER = 12, RECORD = 1 + 2 * 5;  // count and sequence; tag, lengths
  std::size_t total = HEADER;
  for (const auto& [key, pieces] : pieced) {
    total += RECORD + key.size();
    for (const auto piece : pieces) total += piece.size();
  }
  for (const auto& [key, value] : entries) total += RECORD + key.size() + value.size();
  for (const auto& key : erased) total += RECORD + key.size();
  return total;
}

rocksdb::Status put_pieces(rocksdb::WriteBatch& batch, const KvStore::PiecedEntry& entry) {
  std::vector<rocksdb::Slice> parts;
  parts.reserve(entry.pieces.size());
  for (const auto piece : entry.pieces) parts.emplace_back(piece.data(), piece.size());
  const rocksdb::Slice key(entry.key);
  return batch.Put(rocksdb::SliceParts(&key, 1),
                   rocksdb::SliceParts(parts.data(), static_cast<int>(parts.size())));
}

}  // namespace

Result<void, std::string> KvStore::write_synced(const std::vector<Entry>& entries,
                                                const std::vector<std::string>& erased,
                                                const std::vector<PiecedEntry>& pieced) {
  if (write_fault_) {
    note_write_failed(*write_fault_);
    return make_err(*write_fault_);
  }
  rocksdb::WriteBatch& batch = empty_batch(batch_bytes(entries, erased, pieced));
  for (const auto& entry : pieced) {
    rocksdb::Status status = put_pieces(batch, entry);
    if (!status.ok()) return make_err(status.ToString());
  }
  for (const auto& [key, value] : entries) {
    rocksdb::Status status = batch.Put(key, value);
    if (!status.ok()) return make_err(status.ToString());
  }
  for (const auto& key : erased) {
    rocksdb::Status status = batch.Delete(key);
    if (!status.ok()) return make_err(status.ToString());
  }
  if (writes_failing_) {
    auto reopened = reopen_for_writes(batch.GetDataSize());
    if (!reopened.ok()) return reopened;
  }
  ScopedTimer timing(metrics().store_writes());
  rocksdb::WriteOptions options;
  options.sync = true;  // durable before we report success
  rocksdb::Status status = db_->Write(options, &batch);
  if (batch_capacity_ == 0) batch_.reset();  // too large to keep
  if (!status.ok()) {
    note_write_failed(status.ToString());
    return make_err(status.ToString());
  }
  ++batches_written_;
  return {};
}

rocksdb::WriteBatch& KvStore::empty_batch(std::size_t bytes) {
  // Kept up to this size; a larger batch (a long run of big blocks) is given back after use.
  constexpr std::size_t KEPT_BATCH_BYTES = std::size_t{64} << 20;
  if (batch_ && bytes <= batch_capacity_) {
    batch_->Clear();  // keeps its memory
    return *batch_;
  }
  // Room to grow: the snapshot and the blocks after this one are seldom exactly as large.
  const std::size_t capacity = bytes + bytes / 4;
  batch_ = std::make_unique<rocksdb::WriteBatch>(capacity);
  batch_capacity_ = capacity <= KEPT_BATCH_BYTES ? capacity : 0;
  return *batch_;
}

std::vector<std::string> KvStore::keys() const {
  std::vector<std::string> out;
  std::unique_ptr<rocksdb::Iterator> it(db_->NewIterator(rocksdb::ReadOptions()));
  for (it->SeekToFirst(); it->Valid(); it->Next()) out.push_back(it->key().ToString());
  return out;
}

void KvStore::visit_prefix_descending(
    std::string_view prefix, const std::function<bool(std::string_view key)>& visit) const {
  std::unique_ptr<rocksdb::Iterator> it(db_->NewIterator(rocksdb::ReadOptions()));
  // Past the prefix's keys: the prefix with its last byte below 0xff raised by one.
  std::string past(prefix);
  while (!past.empty() && static_cast<std::uint8_t>(past.back()) == 0xff) past.pop_back();
  if (past.empty()) {
    it->SeekToLast();
  } else {
    past.back() = static_cast<char>(static_cast<std::uint8_t>(past.back()) + 1);
    it->Seek(past);
    if (it->Valid()) {
      it->Prev();
    } else {
      it->SeekToLast();
    }
  }
  for (; it->Valid(); it->Prev()) {
    const std::string_view key(it->key().data(), it->key().size());
    if (!key.starts_with(prefix) || !visit(key)) return;
  }
}

Result<PersistentChain, std::string> PersistentChain::open(
    const std::string& data_dir, std::uint64_t chain_id,
    const std::optional<std::string>& genesis_address) {
  auto db = KvStore::open(data_dir);
  if (!db.ok()) return make_err(std::string(STORE_NAME) + " open error: " + db.error());

  auto stored = db->get(STATE_KEY);
  if (!stored.ok()) return make_err(std::move(stored).error());
  if (stored->has_value()) {
    auto snapshot = state::chain_state_from_json(**stored);
    if (!snapshot.ok()) return make_err(std::move(snapshot).error());
    PersistentChain chain(std::move(db).value(), std::move(snapshot).value());
    auto indexed = chain.index_stored_blocks();
    if (!indexed.ok()) return make_err(std::move(indexed).error());
    return chain;
  }

  PersistentChain chain(std::move(db).value(), state::ChainState(chain_id));
  if (genesis_address.has_value()) {
    state::Block genesis =
        state::ChainState::genesis_block(chain_id, *genesis_address, state::GENESIS_TIMESTAMP);
    state::ChainState after = chain.state_;
    auto applied = after.apply_block(genesis);
    if (!applied.ok()) return make_err(applied.error().display());
    auto saved = chain.save_block_and_state(genesis, std::move(after));
    if (!saved.ok()) return make_err(std::move(saved).error());
  }
  return chain;
}

Result<void, std::string> PersistentChain::save_block_and_state(const state::Block& block,
                                                                state::ChainState state_after) {
  auto written = write_block_and_state(block, state_after);
  if (!written.ok()) return written;
  state_ = std::move(state_after);
  ++state_version_;
  return {};
}

Result<void, std::string> PersistentChain::apply_and_save_block(
    const state::Block& block, const state::SignatureVerifier* verifier,
    const state::HashChainVerifier* chains, BlockMadeAhead ahead) {
  auto switched = switch_chain(state_.expected_height(), std::span(&block, 1), false, nullptr,
                               verifier, chains, std::span(&ahead, 1));
  if (!switched.ok()) return make_err(std::move(switched).error());
  return {};
}

namespace {

constexpr std::string_view APPLY_FAILED = "block apply failed: ";

// Applies `block` in place; its undo record, or the refusal text (the state unchanged).
Result<state::BlockUndo, std::string> apply_with_undo(state::ChainState& state,
                                                      const state::Block& block,
                                                      const BlockPrecheck& precheck,
                                                      const state::SignatureVerifier* verifier,
                                                      const state::HashChainVerifier* chains) {
  if (precheck) {
    if (auto refused = precheck(block, state)) return make_err(std::move(*refused));
  }
  state::StateJournal journal(state);
  auto applied = journal.apply_block(block, verifier, chains);
  if (!applied.ok()) return make_err(std::string(APPLY_FAILED) + applied.error().display());
  state::BlockUndo undo = journal.undo_record();
  journal.commit();
  return undo;
}

}  // namespace

Result<ChainSwitch, std::string> PersistentChain::switch_chain(
    std::uint64_t kept, std::span<const state::Block> blocks, bool keep_valid_prefix,
    const BlockPrecheck& precheck, const state::SignatureVerifier* verifier,
    const state::HashChainVerifier* chains, std::span<const BlockMadeAhead> ahead) {
  const std::optional<std::uint64_t> old_top =
      has_any_blocks() ? std::optional(state_.height) : std::nullopt;
  ChainSwitch change;
  auto unwound = unwind_to(kept);
  if (!unwound.ok()) return make_err(std::move(unwound).error());
  change.disconnected = std::move(unwound).value();

  std::vector<state::BlockUndo> undos;
  undos.reserve(blocks.size());
  for (const auto& block : blocks) {
    auto undo = apply_with_undo(state_, block, precheck, verifier, chains);
    if (!undo.ok()) {
      if (keep_valid_prefix && !undos.empty()) {
        change.stopped_by = std::move(undo).error();
        break;
      }
      rewind(change.disconnected, undos, verifier, chains);
      return make_err(std::move(undo).error());
    }
    undos.push_back(std::move(undo).value());
  }
  auto written = write_switch(kept, blocks.first(undos.size()), undos, old_top, change.disconnected,
                              state_, ahead);
  if (!written.ok()) {
    rewind(change.disconnected, undos, verifier, chains);
    return make_err(std::move(written).error());
  }
  change.connected = undos.size();
  ++state_version_;
  return change;
}

Result<std::vector<state::Block>, std::string> PersistentChain::unwind_to(std::uint64_t kept) {
  std::vector<state::Block> taken;
  if (!has_any_blocks() || kept > state_.height) return taken;
  const std::uint64_t top = state_.height;
  for (std::uint64_t h = kept; h <= top; ++h) {
    auto block = read_block(h);
    if (!block) return make_err("stored block " + std::to_string(h) + " is missing or unreadable");
    taken.push_back(std::move(*block));
  }
  std::vector<state::BlockUndo> undos;
  for (std::uint64_t h = top + 1; h-- > kept;) {
    auto undo = get_undo(h);
    if (!undo) break;
    undos.push_back(std::move(*undo));
  }
  if (undos.size() == taken.size()) {
    for (const auto& undo : undos) state::undo_block(state_, undo);
    return taken;
  }
  // A store from before undo records (or pruned deeper than this): replay from genesis.
  state::ChainState replayed(state_.chain_id);
  for (std::uint64_t h = 0; h < kept; ++h) {
    auto block = read_block(h);
    if (!block) return make_err("stored block " + std::to_string(h) + " is missing or unreadable");
    auto applied = replayed.apply_block(*block);
    if (!applied.ok()) return make_err(std::string(APPLY_FAILED) + applied.error().display());
  }
  state_ = std::move(replayed);
  return taken;
}

void PersistentChain::rewind(std::span<const state::Block> blocks,
                             std::span<const state::BlockUndo> applied,
                             const state::SignatureVerifier* verifier,
                             const state::HashChainVerifier* chains) {
  for (auto undo = applied.rbegin(); undo != applied.rend(); ++undo)
    state::undo_block(state_, *undo);
  for (const auto& block : blocks) (void)state_.apply_block(block, verifier, chains);
}

Result<void, std::string> PersistentChain::write_switch(std::uint64_t first,
                                                        std::span<const state::Block> blocks,
                                                        std::span<const state::BlockUndo> undos,
                                                        std::optional<std::uint64_t> old_top,
                                                        std::span<const state::Block> replaced,
                                                        const state::ChainState& state_after,
                                                        std::span<const BlockMadeAhead> ahead) {
  parsed_.forget_from(first);
  // Texts made ahead are used as they are; the others are made here and live until the write.
  std::vector<BlockText> made;
  made.reserve(blocks.size());
  std::vector<KvStore::PiecedEntry> block_entries;
  block_entries.reserve(blocks.size());
  std::vector<KvStore::Entry> entries;
  entries.reserve(blocks.size() + 1);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const BlockText* text = i < ahead.size() ? ahead[i].text : nullptr;
    if (text == nullptr) text = &made.emplace_back(BlockText::of(blocks[i]));
    block_entries.push_back({block_key(first + i), text->pieces()});
    entries.emplace_back(undo_key(first + i), state::to_json(undos[i]));
  }
  entries.emplace_back(std::string(STATE_KEY), state::to_json(state_after));
  std::vector<std::string> erased;
  // A shorter new chain leaves nothing of the old one above its tip.
  const std::uint64_t new_count = first + blocks.size();
  if (old_top) {
    for (std::uint64_t h = new_count; h <= *old_top; ++h) {
      erased.push_back(block_key(h));
      erased.push_back(undo_key(h));
    }
  }
  // Undo records too deep to be used again; the run only moved the boundary this far.
  if (new_count > undo_depth_) {
    const std::uint64_t boundary = new_count - undo_depth_;  // heights below it go
    const std::uint64_t moved = std::min<std::uint64_t>(boundary, blocks.size() + 1);
    for (std::uint64_t h = boundary - moved; h < boundary; ++h) erased.push_back(undo_key(h));
  }
  return write_indexed(std::move(block_entries), std::move(entries), std::move(erased), first,
                       replaced, blocks, new_count, ahead);
}

Result<void, std::string> PersistentChain::write_indexed(
    std::vector<KvStore::PiecedEntry> pieced, std::vector<KvStore::Entry> entries,
    std::vector<std::string> erased, std::uint64_t first, std::span<const state::Block> replaced,
    std::span<const state::Block> written, std::uint64_t new_count,
    std::span<const BlockMadeAhead> written_ahead) {
  std::vector<const std::vector<Hash32>*> written_hashes;
  for (const auto& made : written_ahead) written_hashes.push_back(made.tx_hashes);
  IndexBatch batch = plan_index_batch(
      indexed_count_, first, replaced, written, new_count,
      [this](std::uint64_t height) { return read_block(height); }, written_hashes);
  for (auto& key : batch.added) entries.emplace_back(std::move(key), std::string());
  if (batch.indexed_count)
    entries.emplace_back(std::string(INDEXED_KEY), indexed_count_value(*batch.indexed_count));
  erased.insert(erased.end(), std::make_move_iterator(batch.erased.begin()),
                std::make_move_iterator(batch.erased.end()));
  auto stored = db_.write_synced(entries, erased, pieced);
  if (stored.ok() && batch.indexed_count) indexed_count_ = *batch.indexed_count;
  return stored;
}

Result<void, std::string> PersistentChain::index_stored_blocks() {
  auto marker = db_.get(INDEXED_KEY);
  if (!marker.ok()) return make_err(std::move(marker).error());
  indexed_count_ = marker->has_value() ? parse_indexed_count(**marker).value_or(0) : 0;
  const std::uint64_t count = has_any_blocks() ? state_.height + 1 : 0;
  indexed_count_ = std::min(indexed_count_, count);
  // A genesis block alone waits for the block after it, as it does when first written.
  if (indexed_count_ == count || (indexed_count_ == 0 && count == 1)) return {};
  auto indexed = reindex_stored_blocks(
      db_, indexed_count_, count, [this](std::uint64_t height) { return read_block(height); },
      [](std::uint64_t done, std::uint64_t total) {
        log_event("indexing stored blocks: " + std::to_string(done) + "/" + std::to_string(total));
      });
  if (!indexed.ok()) return indexed;
  indexed_count_ = count;
  return {};
}

std::optional<state::BlockUndo> PersistentChain::get_undo(std::uint64_t height) const {
  auto stored = db_.get(undo_key(height));
  if (!stored.ok() || !stored->has_value()) return std::nullopt;
  auto undo = state::block_undo_from_json(**stored);
  if (!undo.ok()) return std::nullopt;
  return std::move(undo).value();
}

u128 PersistentChain::work_after(std::uint64_t height) const {
  if (!has_any_blocks() || height >= state_.height) return state_.cumulative_work;
  if (auto undo = get_undo(height + 1)) return undo->cumulative_work;
  u128 work = state_.cumulative_work;
  for (std::uint64_t h = height + 1; h <= state_.height; ++h) {
    if (auto block = read_block(h)) work -= std::min<u128>(work, block->header.difficulty);
  }
  return work;
}

Result<void, std::string> PersistentChain::write_block_and_state(
    const state::Block& block, const state::ChainState& state_after) {
  const std::uint64_t height = block.header.height;
  parsed_.forget_from(height);
  std::vector<state::Block> replaced;
  if (height < indexed_count_) {
    if (auto old = read_block(height)) replaced.push_back(std::move(*old));
  }
  // One batch, synced: the snapshot can never be durable without its block.
  return write_indexed({},
                       {{block_key(height), state::to_json(block)},
                        {std::string(STATE_KEY), state::to_json(state_after)}},
                       {}, height, replaced, std::span(&block, 1), state_after.height + 1);
}

std::optional<state::Block> PersistentChain::read_block(std::uint64_t height) const {
  auto stored = db_.get(block_key(height));
  if (!stored.ok() || !stored->has_value()) return std::nullopt;
  auto block = state::block_from_json(**stored);
  if (!block.ok()) return std::nullopt;
  return std::move(block).value();
}

std::optional<state::Block> PersistentChain::get_block(std::uint64_t height) const {
  if (auto cached = parsed_.find(height)) return *cached;
  auto block = read_block(height);
  if (!block) return std::nullopt;
  auto parsed = std::make_shared<const state::Block>(std::move(*block));
  parsed_.keep(height, parsed);
  return *parsed;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> PersistentChain::stored_range(
    std::uint64_t start, std::uint64_t limit) const {
  if (!has_any_blocks() || start > state_.height || limit == 0) return std::nullopt;
  return std::pair(start, start + std::min(limit - 1, state_.height - start));
}

std::vector<state::Block> PersistentChain::get_blocks_from(std::uint64_t start,
                                                           std::uint64_t limit) const {
  std::vector<state::Block> out;
  const auto range = stored_range(start, limit);
  if (!range) return out;
  for (std::uint64_t h = range->first; h <= range->second; ++h) {
    if (auto block = read_block(h)) out.push_back(std::move(*block));
  }
  return out;
}

namespace {

// Whether a stored block text can go out unparsed: our writer opens every block with its
// header's height, and a plain document is one that parse() reads without a second look.
bool passes_as_stored(std::string_view text, std::uint64_t height) {
  std::string opening = R"({"header":{"height":)";
  wire::json::append_u64(opening, height);
  opening += ',';
  return text.starts_with(opening) && wire::json::is_plain_document(text);
}

}  // namespace

std::vector<std::string> PersistentChain::block_texts_from(std::uint64_t start,
                                                           std::uint64_t limit) const {
  std::vector<std::string> out;
  const auto range = stored_range(start, limit);
  if (!range) return out;
  for (std::uint64_t h = range->first; h <= range->second; ++h) {
    auto stored = db_.get(block_key(h));
    if (!stored.ok() || !stored->has_value()) continue;
    if (passes_as_stored(**stored, h)) {
      out.push_back(std::move(**stored));
    } else if (auto block = state::block_from_json(**stored); block.ok()) {
      out.push_back(state::to_json(*block));
    }
  }
  return out;
}

std::vector<state::Block> PersistentChain::recent_blocks(std::uint64_t count) const {
  std::vector<state::Block> out;
  if (!has_any_blocks()) return out;
  const std::uint64_t n = std::max<std::uint64_t>(count, 1);
  const std::uint64_t lowest = state_.height >= n - 1 ? state_.height - (n - 1) : 0;
  for (std::uint64_t h = state_.height;; --h) {
    if (auto block = read_block(h)) out.push_back(std::move(*block));
    if (h == lowest) break;
  }
  return out;
}

bool PersistentChain::has_any_blocks() const {
  return state_.tip_hash != state::EMPTY_TIP_HASH;
}

}  // namespace rilo::node
