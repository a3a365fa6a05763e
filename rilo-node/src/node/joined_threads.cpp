/*
 * Runs the numbered parts of one job side by side and carries the first recorded exception back to
 * the caller once the threads are joined.
 */
#include "node/joined_threads.hpp"

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace rilo::node {

void run_joined(std::size_t count, const std::function<void(std::size_t)>& body,
                std::atomic<bool>& give_up) {
  std::mutex first_lock;
  std::exception_ptr first;
  auto record_failure = [&] {
    give_up.store(true);
    const std::lock_guard guard(first_lock);
    if (!first) first = std::current_exception();
  };
  // An exception leaving a thread's function would end the process, so it is caught and recorded
  // here.
  auto guarded = [&](std::size_t index) noexcept {
    try {
      body(index);
    } catch (...) {
      record_failure();
    }
  };
  {
    std::vector<std::jthread> others;
    try {
      others.reserve(count > 1 ? count - 1 : 0);
      for (std::size_t index = 1; index < count; ++index) others.emplace_back(guarded, index);
    } catch (...) {
      record_failure();  // the threads already started see give_up and end
    }
    guarded(0);
  }  // joins every thread started
  // Read without first_lock: the joins above have ended the other writers.
  if (first) std::rethrow_exception(first);
}

}  // namespace rilo::node
