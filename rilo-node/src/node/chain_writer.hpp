// ChainWriter: a thread of its own on which a run of blocks is applied and stored while its
// task holds the chain lock. The task's own executor (a connection's strand) is free meanwhile,
// so the connection reads and decodes the next answer as the current one is written. Nothing
// else changes: the work runs exactly as it would inline, one run at a time.
//
// The thread starts on first use and is joined when the writer is destroyed. Thread-safe.
#pragma once

#include <boost/asio/thread_pool.hpp>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/task.hpp"

namespace rilo::node {

class ChainWriter {
 public:
  ChainWriter() = default;
  ChainWriter(const ChainWriter&) = delete;
  ChainWriter& operator=(const ChainWriter&) = delete;
  ~ChainWriter() {
    if (!pool_) return;
    pool_->stop();
    pool_->join();
  }

  // Runs `fn` on the writer's thread and resumes the caller on its own executor with the
  // result (which must be default-constructible); an exception of `fn` is rethrown there.
  template <typename Function>
  auto run(Function fn) {
    return runtime::run_blocking(pool().get_executor(), std::move(fn));
  }

 private:
  boost::asio::thread_pool& pool() {
    std::call_once(started_, [this] { pool_.emplace(1); });
    return *pool_;
  }

  std::once_flag started_;
  std::optional<boost::asio::thread_pool> pool_;
};

}  // namespace rilo::node
