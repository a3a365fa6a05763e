#include "node/store_options.hpp"

#include "node/quiet_store_log.hpp"

namespace rilo::node {

rocksdb::Options store_options() {
  rocksdb::Options options;
  options.create_if_missing = true;
  options.info_log = quiet_store_log();
  return options;
}

}  // namespace rilo::node
