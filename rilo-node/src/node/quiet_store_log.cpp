#include "node/quiet_store_log.hpp"

#include <rocksdb/env.h>

#include <cstdarg>

namespace rilo::node {

namespace {

class QuietLogger final : public rocksdb::Logger {
 public:
  QuietLogger() : rocksdb::Logger(rocksdb::InfoLogLevel::HEADER_LEVEL) {}
  using rocksdb::Logger::Logv;
  void Logv(const char* /*format*/, va_list /*arguments*/) override {}
};

}  // namespace

std::shared_ptr<rocksdb::Logger> quiet_store_log() {
  return std::make_shared<QuietLogger>();
}

}  // namespace rilo::node
