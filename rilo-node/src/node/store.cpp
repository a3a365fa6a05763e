#include "node/store.hpp"

#include <rocksdb/db.h>
#include <rocksdb/options.h>
#include <rocksdb/write_batch.h>

#include <algorithm>

#include "node/metrics.hpp"
#include "node/quiet_store_log.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/state/network.hpp"
#include "rilo/state/state_journal.hpp"

namespace rilo::node {

KvStore::KvStore(std::unique_ptr<rocksdb::DB> db) : db_(std::move(db)) {}
KvStore::KvStore(KvStore&&) noexcept = default;
KvStore& KvStore::operator=(KvStore&&) noexcept = default;
KvStore::~KvStore() = default;

Result<KvStore, std::string> KvStore::open(const std::string& directory) {
  rocksdb::Options options;
  options.create_if_missing = true;
  options.info_log = quiet_store_log();
  rocksdb::DB* raw = nullptr;
  rocksdb::Status status = rocksdb::DB::Open(options, directory, &raw);
  if (!status.ok()) return make_err(status.ToString());
  return KvStore(std::unique_ptr<rocksdb::DB>(raw));
}

Result<std::optional<std::string>, std::string> KvStore::get(std::string_view key) const {
  std::string value;
  rocksdb::Status status =
      db_->Get(rocksdb::ReadOptions(), rocksdb::Slice(key.data(), key.size()), &value);
  if (status.IsNotFound()) return std::optional<std::string>{};
  if (!status.ok()) return make_err(status.ToString());
  return std::optional<std::string>{std::move(value)};
}

Result<void, std::string> KvStore::write_synced(const std::vector<Entry>& entries) {
  if (write_fault_) return make_err(*write_fault_);
  ScopedTimer timing(metrics().store_writes());
  rocksdb::WriteBatch batch;
  for (const auto& [key, value] : entries) {
    rocksdb::Status status = batch.Put(key, value);
    if (!status.ok()) return make_err(status.ToString());
  }
  rocksdb::WriteOptions options;
  options.sync = true;  // durable before we report success
  rocksdb::Status status = db_->Write(options, &batch);
  if (!status.ok()) return make_err(status.ToString());
  return {};
}

std::vector<std::string> KvStore::keys() const {
  std::vector<std::string> out;
  std::unique_ptr<rocksdb::Iterator> it(db_->NewIterator(rocksdb::ReadOptions()));
  for (it->SeekToFirst(); it->Valid(); it->Next()) out.push_back(it->key().ToString());
  return out;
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
    return PersistentChain(std::move(db).value(), std::move(snapshot).value());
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
    const state::HashChainVerifier* chains) {
  state::StateJournal journal(state_);  // rolls back unless committed below
  auto applied = journal.apply_block(block, verifier, chains);
  if (!applied.ok()) return make_err("block apply failed: " + applied.error().display());
  auto written = write_block_and_state(block, state_);
  if (!written.ok()) return written;
  journal.commit();
  ++state_version_;
  return {};
}

Result<void, std::string> PersistentChain::write_block_and_state(
    const state::Block& block, const state::ChainState& state_after) {
  // One batch, synced: the snapshot can never be durable without its block.
  return db_.write_synced({{block_key(block.header.height), state::to_json(block)},
                           {std::string(STATE_KEY), state::to_json(state_after)}});
}

std::optional<state::Block> PersistentChain::get_block(std::uint64_t height) const {
  auto stored = db_.get(block_key(height));
  if (!stored.ok() || !stored->has_value()) return std::nullopt;
  auto block = state::block_from_json(**stored);
  if (!block.ok()) return std::nullopt;
  return std::move(block).value();
}

std::vector<state::Block> PersistentChain::get_blocks_from(std::uint64_t start,
                                                           std::uint64_t limit) const {
  std::vector<state::Block> out;
  if (!has_any_blocks() || start > state_.height || limit == 0) return out;
  const std::uint64_t span = std::min(limit - 1, state_.height - start);
  for (std::uint64_t h = start; h <= start + span; ++h) {
    if (auto block = get_block(h)) out.push_back(std::move(*block));
  }
  return out;
}

std::vector<state::Block> PersistentChain::recent_blocks(std::uint64_t count) const {
  std::vector<state::Block> out;
  if (!has_any_blocks()) return out;
  const std::uint64_t n = std::max<std::uint64_t>(count, 1);
  const std::uint64_t lowest = state_.height >= n - 1 ? state_.height - (n - 1) : 0;
  for (std::uint64_t h = state_.height;; --h) {
    if (auto block = get_block(h)) out.push_back(std::move(*block));
    if (h == lowest) break;
  }
  return out;
}

bool PersistentChain::has_any_blocks() const {
  return state_.tip_hash != state::EMPTY_TIP_HASH;
}

}  // namespace rilo::node
