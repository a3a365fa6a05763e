// Broadcast<T>: a many-receiver channel with a fixed capacity.
//
// send() never blocks: it appends a copy for every receiver subscribed at that moment and
// keeps only the newest `capacity` items; without receivers the item is dropped. Each
// Receiver awaits the items in send order. A receiver that fell more than `capacity` items
// behind gets RecvError::Lagged once, carrying how many items it missed, and then continues
// with the oldest item still kept. After close() (or the Broadcast's destruction) receivers
// drain what is kept and then get RecvError::Closed.
//
// Thread-safe: send, subscribe and recv may run on any thread. A Receiver is used by one task
// at a time. Receivers may outlive the Broadcast.
#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "rilo/common/result.hpp"

namespace rilo::runtime {

struct RecvError {
  enum class Kind { Lagged, Closed };
  Kind kind = Kind::Closed;
  std::uint64_t missed = 0;  // items lost, for Lagged
};

namespace detail {

template <typename T>
struct BroadcastState {
  explicit BroadcastState(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}

  struct Waiter {
    boost::asio::any_io_executor executor;
    boost::asio::any_completion_handler<void()> handler;
  };

  std::mutex mutex;
  const std::size_t capacity;
  std::deque<T> items;         // the newest items, at most `capacity`
  std::uint64_t next_seq = 0;  // sequence number the next sent item gets
  std::size_t receivers = 0;
  bool closed = false;
  std::vector<Waiter> waiters;  // receivers waiting for the next item

  std::uint64_t oldest_seq() const { return next_seq - items.size(); }

  // Called with `mutex` held; hands the waiters back to be woken outside it.
  std::vector<Waiter> take_waiters() { return std::exchange(waiters, {}); }
  static void wake(std::vector<Waiter> ws) {
    for (auto& w : ws) boost::asio::post(w.executor, std::move(w.handler));
  }
};

}  // namespace detail

template <typename T>
class BroadcastReceiver {
 public:
  BroadcastReceiver(BroadcastReceiver&& other) noexcept
      : state_(std::move(other.state_)), next_(other.next_) {}
  BroadcastReceiver& operator=(BroadcastReceiver&&) = delete;
  BroadcastReceiver(const BroadcastReceiver&) = delete;
  ~BroadcastReceiver() {
    if (!state_) return;
    std::lock_guard lk(state_->mutex);
    --state_->receivers;
  }

  // The next item, a Lagged notice, or Closed once the channel is closed and drained.
  boost::asio::awaitable<Result<T, RecvError>> recv() {
    for (;;) {
      {
        std::lock_guard lk(state_->mutex);
        if (auto r = try_take_locked(); r.has_value()) co_return std::move(*r);
      }
      co_await wait_for_change();
    }
  }

 private:
  template <typename>
  friend class Broadcast;

  BroadcastReceiver(std::shared_ptr<detail::BroadcastState<T>> s, std::uint64_t next)
      : state_(std::move(s)), next_(next) {}

  std::optional<Result<T, RecvError>> try_take_locked() {
    auto& s = *state_;
    const std::uint64_t oldest = s.oldest_seq();
    if (next_ < oldest) {
      const std::uint64_t missed = oldest - next_;
      next_ = oldest;
      return Result<T, RecvError>(make_err(RecvError{RecvError::Kind::Lagged, missed}));
    }
    if (next_ < s.next_seq) {
      T copy = s.items[static_cast<std::size_t>(next_ - oldest)];
      ++next_;
      return Result<T, RecvError>(std::move(copy));
    }
    if (s.closed) return Result<T, RecvError>(make_err(RecvError{RecvError::Kind::Closed, 0}));
    return std::nullopt;
  }

  boost::asio::awaitable<void> wait_for_change() {
    auto executor = co_await boost::asio::this_coro::executor;
    // A named initiation: GCC 12 destroys a lambda temporary inside co_await twice.
    auto initiation = [this, executor](auto handler) {
      std::unique_lock lk(state_->mutex);
      if (next_ < state_->next_seq || state_->closed) {
        // Something arrived between the check and here.
        lk.unlock();
        boost::asio::post(executor, std::move(handler));
        return;
      }
      state_->waiters.push_back({executor, std::move(handler)});
    };
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
        initiation, boost::asio::use_awaitable);
  }

  std::shared_ptr<detail::BroadcastState<T>> state_;
  std::uint64_t next_;
};

template <typename T>
class Broadcast {
 public:
  explicit Broadcast(std::size_t capacity)
      : state_(std::make_shared<detail::BroadcastState<T>>(capacity)) {}
  Broadcast(const Broadcast&) = delete;
  Broadcast& operator=(const Broadcast&) = delete;
  ~Broadcast() { close(); }

  std::size_t capacity() const { return state_->capacity; }

  // Returns how many receivers will see the item (0: it was dropped).
  std::size_t send(T item) {
    std::vector<typename detail::BroadcastState<T>::Waiter> to_wake;
    std::size_t receivers;
    {
      std::lock_guard lk(state_->mutex);
      receivers = state_->receivers;
      if (receivers == 0 || state_->closed) return 0;
      state_->items.push_back(std::move(item));
      if (state_->items.size() > state_->capacity) state_->items.pop_front();
      ++state_->next_seq;
      to_wake = state_->take_waiters();
    }
    detail::BroadcastState<T>::wake(std::move(to_wake));
    return receivers;
  }

  // A receiver that sees every item sent from now on.
  BroadcastReceiver<T> subscribe() {
    std::lock_guard lk(state_->mutex);
    ++state_->receivers;
    return BroadcastReceiver<T>(state_, state_->next_seq);
  }

  std::size_t receiver_count() const {
    std::lock_guard lk(state_->mutex);
    return state_->receivers;
  }

  void close() {
    std::vector<typename detail::BroadcastState<T>::Waiter> to_wake;
    {
      std::lock_guard lk(state_->mutex);
      state_->closed = true;
      to_wake = state_->take_waiters();
    }
    detail::BroadcastState<T>::wake(std::move(to_wake));
  }

 private:
  std::shared_ptr<detail::BroadcastState<T>> state_;
};

}  // namespace rilo::runtime
