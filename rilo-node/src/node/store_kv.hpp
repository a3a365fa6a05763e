// KvStore: the embedded, crash-safe, ordered key-value store under the data directory
// (RocksDB), reduced to what the chain store needs: open, point reads, and atomic synced
// writes of several keys.
//
// write_synced() applies all its entries as one batch and returns only after the write-ahead
// log holding them is on disk, so after a crash either every entry of the batch is there or
// none is. Errors are the store's own descriptions. Safe to use from one thread at a time
// (the chain lock serialises callers).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rilo/common/result.hpp"

namespace rocksdb {
class DB;
}

namespace rilo::node {

// The one-word name of the store component, used in the open error.
inline constexpr std::string_view STORE_NAME = "rocksdb";

class KvStore {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Opens (creating when missing) the store in `directory`. Error: the store's description.
  static Result<KvStore, std::string> open(const std::string& directory);

  KvStore(KvStore&&) noexcept;
  KvStore& operator=(KvStore&&) noexcept;
  ~KvStore();

  // The value under `key`, nothing when absent, or the store's error description.
  Result<std::optional<std::string>, std::string> get(std::string_view key) const;
  Result<void, std::string> write_synced(const std::vector<Entry>& entries);
  // Every key in byte order (diagnostics and tests).
  std::vector<std::string> keys() const;
  // Fault injection for tests: while set, write_synced writes nothing and fails with this
  // description.
  void fail_writes_with(std::optional<std::string> description) {
    write_fault_ = std::move(description);
  }

 private:
  explicit KvStore(std::unique_ptr<rocksdb::DB> db);
  std::unique_ptr<rocksdb::DB> db_;
  std::optional<std::string> write_fault_;
};

}  // namespace rilo::node
