// Runtime: the node's one asynchronous runtime.
//
// Owns an io_context served by one worker thread per logical processor (or the count given),
// a separate single-thread pool for blocking work, and one more thread for the miner's
// proof-of-work search, so that a long computation never takes a worker away from network and
// RPC tasks, and a search never holds up the blocking work of a request.
//
// Lifecycle: construct, spawn tasks on executor(), then either run() (the calling thread
// becomes one of the workers; returns when the io_context runs out of work or is stopped) or
// start() (workers in the background, kept alive until stop()). The destructor stops the
// io_context and joins every thread it started. Not copyable or movable.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace rilo::runtime {

class Runtime {
 public:
  // worker_threads == 0 means one per logical processor (at least 1).
  explicit Runtime(std::size_t worker_threads = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io_context() { return io_; }
  boost::asio::any_io_executor executor() { return io_.get_executor(); }
  // Executor of the single-thread pool for blocking work.
  boost::asio::any_io_executor blocking_executor() { return blocking_.get_executor(); }
  // Executor of the miner's own thread: a proof-of-work search runs there for seconds, so it
  // is kept off the blocking pool, whose work answers requests.
  boost::asio::any_io_executor search_executor() { return search_.get_executor(); }
  std::size_t worker_threads() const { return worker_count_; }

  // Runs the io_context on the calling thread plus worker_threads() - 1 more; returns when it
  // has no more work or was stopped, after joining those threads.
  void run();
  // Starts worker_threads() background workers that keep running (even without work) until
  // stop(). Used by tests and by callers that wait on futures from another thread.
  void start();
  // Stops the io_context and joins every worker started by start(). Idempotent.
  void stop();

 private:
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  std::size_t worker_count_;
  boost::asio::io_context io_;
  boost::asio::thread_pool blocking_{1};
  boost::asio::thread_pool search_{1};
  std::optional<WorkGuard> keep_alive_;
  std::vector<std::thread> workers_;
};

}  // namespace rilo::runtime
