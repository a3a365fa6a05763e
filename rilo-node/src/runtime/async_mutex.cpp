#include "runtime/async_mutex.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <utility>

namespace rilo::runtime {

namespace asio = boost::asio;

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    mutex_ = other.mutex_;
    other.mutex_ = nullptr;
  }
  return *this;
}

void AsyncMutex::Guard::release() {
  if (mutex_ != nullptr) {
    mutex_->unlock();
    mutex_ = nullptr;
  }
}

AsyncMutex::Guard AsyncMutex::try_lock() {
  std::lock_guard lk(state_mutex_);
  if (locked_) return Guard{};
  locked_ = true;
  return Guard{this};
}

std::size_t AsyncMutex::waiting_count() {
  std::lock_guard lk(state_mutex_);
  return waiters_.size();
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  Guard fast = try_lock();
  if (fast.owns_lock()) co_return fast;
  co_await wait_for_handover();
  // unlock() handed the lock to this waiter before resuming it.
  co_return Guard{this};
}

asio::awaitable<void> AsyncMutex::wait_for_handover() {
  auto executor = co_await asio::this_coro::executor;
  // A named initiation: GCC 12 destroys a lambda temporary inside co_await twice.
  auto initiation = [this, executor](auto handler) {
    std::unique_lock lk(state_mutex_);
    if (!locked_) {
      // Released between try_lock() and here: take it now.
      locked_ = true;
      lk.unlock();
      asio::post(executor, std::move(handler));
      return;
    }
    waiters_.push_back(Waiter{executor, std::move(handler)});
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(initiation,
                                                                       asio::use_awaitable);
}

void AsyncMutex::unlock() {
  std::unique_lock lk(state_mutex_);
  if (waiters_.empty()) {
    locked_ = false;
    return;
  }
  // Hand over: the lock stays taken and now belongs to the first waiter.
  Waiter next = std::move(waiters_.front());
  waiters_.pop_front();
  lk.unlock();
  asio::post(next.executor, std::move(next.handler));
}

}  // namespace rilo::runtime
