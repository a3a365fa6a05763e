/*
 * Turns RocksDB calls into Result values: a failed status becomes an error holding the library's
 * own text, and an absent key becomes an empty optional.
 */
#include "node/store_kv.hpp"

#include <rocksdb/db.h>
#include <rocksdb/options.h>
#include <rocksdb/write_batch.h>

namespace rilo::node {

KvStore::KvStore(std::unique_ptr<rocksdb::DB> db) : db_(std::move(db)) {}
// The moves and destructor are defaulted here because the header only forward-declares
// rocksdb::DB, and unique_ptr needs the complete type to delete it.
KvStore::KvStore(KvStore&&) noexcept = default;
KvStore& KvStore::operator=(KvStore&&) noexcept = default;
KvStore::~KvStore() = default;

Result<KvStore, std::string> KvStore::open(const std::string& directory) {
  rocksdb::Options options;
  options.create_if_missing = true;
  rocksdb::DB* raw = nullptr;
  rocksdb::Status status = rocksdb::DB::Open(options, directory, &raw);
  if (!status.ok()) return make_err(status.ToString());
  // Ownership passes from the raw pointer to the KvStore only once the open has succeeded.
  return KvStore(std::unique_ptr<rocksdb::DB>(raw));
}

Result<std::optional<std::string>, std::string> KvStore::get(std::string_view key) const {
  std::string value;
  rocksdb::Status status =
      db_->Get(rocksdb::ReadOptions(), rocksdb::Slice(key.data(), key.size()), &value);
  // Must precede the ok() test: NotFound is also a non-ok status, so an absent key would otherwise
  // be reported as an error.
  if (status.IsNotFound()) return std::optional<std::string>{};
  if (!status.ok()) return make_err(status.ToString());
  return std::optional<std::string>{std::move(value)};
}

Result<void, std::string> KvStore::write_synced(const std::vector<Entry>& entries) {
  if (write_fault_) return make_err(*write_fault_);
  rocksdb::WriteBatch batch;
  // Puts only fill the in-memory batch, so returning early leaves the store untouched; if a key
  // repeats, its last value wins.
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

}  // namespace rilo::node
