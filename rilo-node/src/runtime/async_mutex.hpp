// AsyncMutex: a mutual-exclusion lock for coroutines.
//
// `co_await m.lock()` gives a Guard that holds the lock until it is destroyed (or release()d).
// A task that has to wait is suspended and its thread goes back to the io_context; waiters are
// served strictly in arrival order, and the lock is handed directly to the first waiter on
// release, so no later arrival can overtake it. Safe to use from every thread of a
// multi-threaded io_context. Not recursive: locking twice from one task deadlocks that task.
// The mutex must outlive every guard and every waiting task.
#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <deque>
#include <mutex>

namespace rilo::runtime {

class AsyncMutex {
 public:
  class [[nodiscard]] Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept : mutex_(other.mutex_) { other.mutex_ = nullptr; }
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    // Gives the lock up early; the guard then owns nothing.
    void release();
    bool owns_lock() const { return mutex_ != nullptr; }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* m) : mutex_(m) {}
    AsyncMutex* mutex_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Waits (without blocking the thread) until the lock is this task's.
  boost::asio::awaitable<Guard> lock();
  // Takes the lock only if it is free and nobody waits; an empty guard otherwise.
  Guard try_lock();
  // Number of tasks waiting right now (for diagnostics and tests).
  std::size_t waiting_count();

 private:
  struct Waiter {
    boost::asio::any_io_executor executor;
    boost::asio::any_completion_handler<void()> handler;
  };

  boost::asio::awaitable<void> wait_for_handover();
  void unlock();

  std::mutex state_mutex_;
  bool locked_ = false;
  std::deque<Waiter> waiters_;
};

}  // namespace rilo::runtime
