#pragma once

#include <memory>

namespace rocksdb {
class Logger;
}

namespace rilo::node {

// A RocksDB info logger that writes nothing. The store's own LOG file is not kept: on a full
// disk the library's file logger fails an internal assertion on its second failed write
// instead of reporting, and the node reports what matters itself.
std::shared_ptr<rocksdb::Logger> quiet_store_log();

}  // namespace rilo::node
