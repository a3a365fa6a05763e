/*
 * Serves one io_context with a fixed number of workers, either from run(), where the caller is one
 * of them, or from start(), whose threads stop() joins. The destructor ends those workers first
 * and the two pools after them.
 */
#include "runtime/runtime.hpp"

#include <algorithm>

namespace rilo::runtime {

namespace {
std::size_t resolve_worker_count(std::size_t requested) {
  if (requested != 0) return requested;
  // hardware_concurrency() may return 0, and run() reserves worker_count_ - 1, which would wrap
  // around.
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}
}  // namespace

Runtime::Runtime(std::size_t worker_threads)
    : worker_count_(resolve_worker_count(worker_threads)), io_(static_cast<int>(worker_count_)) {}

Runtime::~Runtime() {
  stop();
  blocking_.stop();
  blocking_.join();
  search_.stop();
  search_.join();
}

void Runtime::run() {
  std::vector<std::thread> extra;
  extra.reserve(worker_count_ - 1);
  for (std::size_t i = 1; i < worker_count_; ++i) extra.emplace_back([this] { io_.run(); });
  io_.run();
  for (auto& t : extra) t.join();
}

void Runtime::start() {
  if (!workers_.empty()) return;
  keep_alive_.emplace(io_.get_executor());
  for (std::size_t i = 0; i < worker_count_; ++i) workers_.emplace_back([this] { io_.run(); });
}

void Runtime::stop() {
  keep_alive_.reset();
  io_.stop();
  for (auto& t : workers_) t.join();
  workers_.clear();
}

}  // namespace rilo::runtime
