// Getting the store to write again after a failed write. Once a write fails (the disk filled
// up, say), the library's write-ahead log stays broken: every later write fails with the same
// text, even after space is freed, until the store is opened anew. Reopening replays the log
// into a table file, so it is tried only while the disk has room for the logs and the batch
// waiting; a read-only handle keeps the reads going while the store is reopened.
#include <rocksdb/db.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "node/node_log.hpp"
#include "node/store.hpp"
#include "node/store_options.hpp"

namespace rilo::node {

namespace {

// Room kept free beyond the logs and the batch: new log, manifest and options files.
constexpr std::uint64_t REOPEN_HEADROOM = 256 << 10;

std::uint64_t available_bytes(const std::string& directory) {
  std::error_code error;
  const auto space = std::filesystem::space(directory, error);
  return error ? 0 : space.available;
}

// Bytes of the write-ahead logs: what reopening turns into table files, at most.
std::uint64_t log_bytes(const std::string& directory) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.path().extension() != ".log") continue;
    std::error_code size_error;
    const auto size = entry.file_size(size_error);
    if (!size_error) bytes += size;
  }
  return bytes;
}

}  // namespace

void KvStore::note_write_failed(std::string description) {
  if (!writes_failing_) {
    log_event("store write failed: " + description +
              "; blocks are refused until the store can write again");
  }
  writes_failing_ = true;
  write_error_ = std::move(description);
}

Result<void, std::string> KvStore::reopen_for_writes(std::size_t batch_bytes) {
  const std::uint64_t needed = log_bytes(directory_) + batch_bytes + REOPEN_HEADROOM;
  if (available_bytes(directory_) < needed) return make_err(write_error_);
  // The broken handle is closed before the store can be opened again (it holds the lock);
  // meanwhile a read-only one answers reads, and stays if the reopen fails.
  rocksdb::DB* raw = nullptr;
  rocksdb::Status status = rocksdb::DB::OpenForReadOnly(store_options(), directory_, &raw);
  if (!status.ok()) return make_err(write_error_);
  db_.reset(raw);
  raw = nullptr;
  status = rocksdb::DB::Open(store_options(), directory_, &raw);
  if (!status.ok()) {
    write_error_ = status.ToString();
    return make_err(write_error_);
  }
  db_.reset(raw);
  writes_failing_ = false;
  write_error_.clear();
  log_event("store reopened: writes go on");
  return {};
}

}  // namespace rilo::node
