/*
 * Checks the helpers that move blocking work off the runtime's io threads, wait for the first of
 * two tasks, or block a plain thread on a task. Most tests start a small runtime and run one
 * coroutine on it under a time bound. Thread counts are part of the checks: with a single io
 * worker, work run in the wrong place would hold up everything else.
 */
#include "runtime/task.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/runtime.hpp"
#include "runtime_test_support.hpp"

namespace rilo::runtime {
namespace {

namespace asio = boost::asio;
using testing::run_bounded;

TEST(RunBlocking, RunsOnThePoolAndResumesOnTheRuntime) {
  Runtime rt(2);
  rt.start();
  struct Threads {
    std::thread::id caller, worker, resumed;
    int value = 0;
  };
  auto t = run_bounded(rt, [&]() -> asio::awaitable<Threads> {
    Threads out;
    out.caller = std::this_thread::get_id();
    // Capturing a local by reference is sound here because the coroutine stays suspended, with its
    // frame alive, until the work is done.
    out.value = co_await run_blocking(rt.blocking_executor(), [&out] {
      out.worker = std::this_thread::get_id();
      return 41 + 1;
    });
    out.resumed = std::this_thread::get_id();
    co_return out;
  }());
  EXPECT_EQ(t.value, 42);
  // The caller and resumed ids are not compared with each other, since either of the two io
  // workers may resume the coroutine.
  EXPECT_NE(t.worker, t.caller);
  EXPECT_NE(t.worker, t.resumed);  // back on an io_context worker, not the pool thread
}

TEST(RunBlocking, MovesClassResultsAndCapturesThrough) {
  Runtime rt(2);
  rt.start();
  auto joined = run_bounded(rt, [&]() -> asio::awaitable<std::vector<std::string>> {
    std::vector<std::string> parts{std::string(100, 'a'), std::string(100, 'b')};
    // The lambda is mutable so that it can change the captured vector and then move it out as the
    // result.
    auto work = [p = std::move(parts)]() mutable {
      p.push_back(std::string(100, 'c'));
      return std::move(p);
    };
    co_return co_await run_blocking(rt.blocking_executor(), std::move(work));
  }());
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[2], std::string(100, 'c'));
}

TEST(RunBlocking, ExceptionReachesTheAwaitingTask) {
  Runtime rt(1);
  rt.start();
  auto what = run_bounded(rt, [&]() -> asio::awaitable<std::string> {
    try {
      co_await run_blocking(rt.blocking_executor(),
                            []() -> int { throw std::runtime_error("boom"); });
    } catch (const std::exception& e) {
      co_return std::string(e.what());
    }
    // Reached only if the exception was lost, and then the comparison below fails.
    co_return std::string("no exception");
  }());
  EXPECT_EQ(what, "boom");
}

asio::awaitable<void> block_pool_until(asio::any_io_executor pool, std::atomic<bool>& stop) {
  co_await run_blocking(pool, [&stop] {
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
}

TEST(RunBlocking, LongWorkDoesNotStallTheRuntime) {
  std::atomic<bool> stop{false};  // outlives the runtime, whose pool thread reads it
  Runtime rt(1);                  // a single io worker: only the pool can run the blocking part
  rt.start();
  auto ticks = run_bounded(rt, [&]() -> asio::awaitable<int> {
    spawn_detached(rt.executor(), block_pool_until(rt.blocking_executor(), stop));
    int n = 0;
    // The timers need the single io worker, so five ticks complete only while the blocking loop
    // runs elsewhere.
    for (; n < 5; ++n) co_await sleep_for(std::chrono::milliseconds(2));
    // Ends the loop on the pool thread, which would otherwise go on after the test is over.
    stop = true;
    co_return n;
  }());
  EXPECT_EQ(ticks, 5);
}

TEST(RunBlocking, ASearchDoesNotHoldUpTheBlockingPool) {
  std::atomic<bool> stop{false};  // outlives the runtime, whose search thread reads it
  Runtime rt(1);
  rt.start();
  auto answered = run_bounded(rt, [&]() -> asio::awaitable<bool> {
    spawn_detached(rt.executor(), block_pool_until(rt.search_executor(), stop));
    // If searches shared the blocking pool's thread, this would wait for a loop that is stopped
    // only on the next line, and the time bound would end the test.
    const bool done = co_await run_blocking(rt.blocking_executor(), [] { return true; });
    stop = true;
    co_return done;
  }());
  EXPECT_TRUE(answered);
}

asio::awaitable<void> finish_after(std::chrono::milliseconds d, std::atomic<bool>& flag) {
  co_await sleep_for(d);
  flag = true;
}

TEST(WaitFirst, ReturnsTheFirstFinishedAndLeavesTheOtherRunning) {
  Runtime rt(2);
  rt.start();
  std::atomic<bool> slow_finished{false}, fast_finished{false};
  auto first = run_bounded(rt, [&]() -> asio::awaitable<std::size_t> {
    co_return co_await wait_first(finish_after(std::chrono::milliseconds(50), slow_finished),
                                  finish_after(std::chrono::milliseconds(0), fast_finished));
  }());
  // The index is the position among the arguments: the second task has no delay, so it wins with
  // 1.
  EXPECT_EQ(first, 1u);
  EXPECT_FALSE(slow_finished.load());
  // Waits up to about a second. The slower task still writes to a flag on this stack, so the test
  // should not return before it has.
  for (int i = 0; i < 200 && !slow_finished.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(slow_finished.load());
}

TEST(BlockOn, ReturnsTheTaskResult) {
  Runtime rt(1);
  rt.start();
  // Called from the test thread, which leaves the only worker free to run the task.
  EXPECT_EQ(block_on(rt.executor(), []() -> asio::awaitable<int> { co_return 7; }()), 7);
}

}  // namespace
}  // namespace rilo::runtime
