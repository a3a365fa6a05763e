#pragma once

#include <rocksdb/options.h>

namespace rilo::node {

// The options the chain store is opened with, the first time and on every reopen: created
// when missing, without the library's own LOG file (quiet_store_log), the log synced as it is
// written.
rocksdb::Options store_options();

}  // namespace rilo::node
