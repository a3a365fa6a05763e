/*
 * Checks that a coroutine mutex queues its waiters fairly, excludes other tasks even while its
 * holder is suspended, and is released through its guard. Detached tasks contend on a
 * multi-threaded runtime while a main coroutine, run under a time bound, waits for them. The tasks
 * refer to objects on the test's stack, so the main coroutine must not finish before they are done
 * with them.
 */
#include "runtime/async_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <mutex>
#include <vector>

#include "runtime/runtime.hpp"
#include "runtime/task.hpp"
#include "runtime_test_support.hpp"

namespace rilo::runtime {
namespace {

namespace asio = boost::asio;
using testing::run_bounded;

// Posts the coroutine back to its executor, which gives other tasks a turn and may resume it on
// another thread.
asio::awaitable<void> yield_once() {
  const auto executor = co_await asio::this_coro::executor;
  co_await asio::post(executor, asio::use_awaitable);
}

// Coroutine parameters live in the coroutine frame, unlike a lambda's captures, so detached
// tasks are plain functions.
asio::awaitable<void> record_when_locked(AsyncMutex& mutex, std::mutex& order_mutex,
                                         std::vector<int>& order, int id) {
  // The guard lives until the coroutine ends. It is declared before the std::mutex lock, so that
  // inner lock is released first.
  auto g = co_await mutex.lock();
  std::lock_guard lk(order_mutex);
  order.push_back(id);
}

// State shared by the competing tasks. The atomics observe the lock from outside, while the plain
// counter depends on it.
struct Contention {
  AsyncMutex mutex;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::atomic<int> finished{0};
  long counter = 0;  // deliberately not atomic: the lock protects it
};

asio::awaitable<void> increment_under_lock(Contention& c, int rounds) {
  for (int r = 0; r < rounds; ++r) {
    auto g = co_await c.mutex.lock();
    // fetch_add gives the previous value, so anything but 0 means that another task is inside as
    // well.
    if (c.inside.fetch_add(1) != 0) c.overlap = true;
    // Reading before the suspension and writing after it makes a broken lock visible: two tasks
    // that both read 7 would both store 8.
    long seen = c.counter;
    co_await yield_once();  // suspend while holding the lock
    c.counter = seen + 1;
    c.inside.fetch_sub(1);
  }
  c.finished.fetch_add(1);
}

TEST(AsyncMutex, WaitersAreServedInArrivalOrder) {
  Runtime rt(4);
  rt.start();
  AsyncMutex mutex;
  std::mutex order_mutex;
  std::vector<int> order;
  constexpr int kWaiters = 20;

  run_bounded(rt, [&]() -> asio::awaitable<void> {
    // Held while the waiters are started, so that every one of them has to queue.
    auto guard = co_await mutex.lock();
    for (int i = 0; i < kWaiters; ++i) {
      spawn_detached(rt.executor(), record_when_locked(mutex, order_mutex, order, i));
      // Let waiter i queue up before waiter i+1 starts, so arrival order is known.
      while (mutex.waiting_count() != static_cast<std::size_t>(i + 1)) co_await yield_once();
    }
    guard.release();
    // The last waiter to get the lock releases it; then it is free.
    for (;;) {
      auto g = co_await mutex.lock();
      std::lock_guard lk(order_mutex);
      if (order.size() == kWaiters) break;
    }
  }());

  std::vector<int> expected;
  for (int i = 0; i < kWaiters; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
}

TEST(AsyncMutex, ExcludesAcrossThreadsAndSuspensions) {
  Runtime rt(8);
  rt.start();
  Contention c;
  constexpr int kTasks = 64, kRounds = 50;

  run_bounded(rt, [&]() -> asio::awaitable<void> {
    for (int t = 0; t < kTasks; ++t)
      spawn_detached(rt.executor(), increment_under_lock(c, kRounds));
    while (c.finished.load() != kTasks) co_await yield_once();
  }());

  EXPECT_FALSE(c.overlap.load());
  // 64 tasks of 50 rounds give 3200; a lost update would leave less.
  EXPECT_EQ(c.counter, long{kTasks} * kRounds);
}

TEST(AsyncMutex, GuardReleaseMoveAndTryLock) {
  Runtime rt(2);
  rt.start();
  AsyncMutex mutex;
  run_bounded(rt, [&]() -> asio::awaitable<void> {
    auto g1 = co_await mutex.lock();
    EXPECT_TRUE(g1.owns_lock());
    EXPECT_FALSE(mutex.try_lock().owns_lock());
    AsyncMutex::Guard moved = std::move(g1);
    // Moving hands over ownership, so the emptied guard has nothing left to release.
    EXPECT_FALSE(g1.owns_lock());
    EXPECT_TRUE(moved.owns_lock());
    moved.release();
    auto g2 = mutex.try_lock();
    EXPECT_TRUE(g2.owns_lock());
  }());
}

}  // namespace
}  // namespace rilo::runtime
