// Locked<T>: a value that is only reachable while its AsyncMutex is held.
//
//   auto chain = co_await shared.chain.lock();   // waits, FIFO, without blocking the thread
//   chain->state();                               // access through the guard
//
// The guard releases the lock when destroyed (or on release()); after release() it must not
// be dereferenced. Locked<T> is neither copyable nor movable (waiters refer to it).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <optional>
#include <utility>

#include "runtime/async_mutex.hpp"

namespace rilo::runtime {

template <typename T>
class LockedGuard {
 public:
  LockedGuard(AsyncMutex::Guard guard, T& value) : guard_(std::move(guard)), value_(&value) {}

  T* operator->() const { return value_; }
  T& operator*() const { return *value_; }
  void release() { guard_.release(); }
  bool owns_lock() const { return guard_.owns_lock(); }

 private:
  AsyncMutex::Guard guard_;
  T* value_;
};

template <typename T>
class Locked {
 public:
  template <typename... Args>
  explicit Locked(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  boost::asio::awaitable<LockedGuard<T>> lock() {
    auto guard = co_await mutex_.lock();
    co_return LockedGuard<T>(std::move(guard), value_);
  }
  // The value, only if the lock is free and nobody waits for it.
  std::optional<LockedGuard<T>> try_lock() {
    auto guard = mutex_.try_lock();
    if (!guard.owns_lock()) return std::nullopt;
    return LockedGuard<T>(std::move(guard), value_);
  }
  // Tasks waiting for the lock right now (diagnostics and tests).
  std::size_t waiting_count() { return mutex_.waiting_count(); }

 private:
  AsyncMutex mutex_;
  T value_;
};

}  // namespace rilo::runtime
