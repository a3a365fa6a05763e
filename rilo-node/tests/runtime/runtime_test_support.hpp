// Test support: run a coroutine on a started Runtime from the test thread, with a time bound
// so that a deadlock fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>

#include "runtime/runtime.hpp"

namespace rilo::runtime::testing {

inline constexpr std::chrono::seconds TEST_TIME_BOUND{60};

template <typename T>
T run_bounded(Runtime& rt, boost::asio::awaitable<T> task,
              std::chrono::seconds bound = TEST_TIME_BOUND) {
  auto wrapped = [](boost::asio::awaitable<T> t) -> boost::asio::awaitable<std::optional<T>> {
    T value = co_await std::move(t);  // named first (GCC 12, see task.hpp)
    co_return std::optional<T>(std::move(value));
  };
  auto fut =
      boost::asio::co_spawn(rt.executor(), wrapped(std::move(task)), boost::asio::use_future);
  if (fut.wait_for(bound) != std::future_status::ready) {
    ADD_FAILURE() << "task did not finish in time";
    std::abort();  // the task still references the test's objects
  }
  return std::move(*fut.get());
}

inline void run_bounded(Runtime& rt, boost::asio::awaitable<void> task,
                        std::chrono::seconds bound = TEST_TIME_BOUND) {
  auto fut = boost::asio::co_spawn(rt.executor(), std::move(task), boost::asio::use_future);
  if (fut.wait_for(bound) != std::future_status::ready) {
    ADD_FAILURE() << "task did not finish in time";
    std::abort();
  }
  fut.get();
}

}  // namespace rilo::runtime::testing
