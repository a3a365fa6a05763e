#include "node/store_options.hpp"

#include <cstdint>

#include "node/quiet_store_log.hpp"

namespace rilo::node {

rocksdb::Options store_options() {
  rocksdb::Options options;
  options.create_if_missing = true;
  options.info_log = quiet_store_log();
  // The log is handed to the disk as it is written, so the sync at the end of a batch of a
  // large block waits for its last megabyte rather than for all of it.
  options.wal_bytes_per_sync = std::uint64_t{1} << 20;
  return options;
}

}  // namespace rilo::node
