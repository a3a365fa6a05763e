// Task helpers on the node's runtime.
//
// spawn_detached: starts a coroutine that nobody waits for; an exception escaping it is
//   counted and reported once per site on standard error (report_task_failure).
// run_blocking: runs a plain function on the blocking pool and resumes the awaiting
//   coroutine on its own executor with the result; an exception thrown by the function is
//   rethrown in the awaiting coroutine.
// sleep_for: suspends the calling coroutine for a duration on a steady timer.
// block_on: from a thread outside the runtime, runs a coroutine on `executor` and waits for
//   its result (rethrowing its exception). The runtime's workers must be running (start()).
// wait_first: starts two coroutines as independent tasks and returns (0 or 1) as soon as
//   either has finished; the other one is not stopped and runs on until its own end.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/broadcast.hpp"
#include "runtime/task_failures.hpp"

namespace rilo::runtime {

template <typename Executor>
void spawn_detached(const Executor& executor, boost::asio::awaitable<void> task,
                    std::string_view site = "detached") {  // site: a literal, kept
  boost::asio::co_spawn(executor, std::move(task), [site](const std::exception_ptr& error) {
    report_task_failure(site, error);
  });
}

namespace detail {
// co_spawn needs a default-constructible result; results such as Result<T, E> are not, so
// spawned work hands them over inside an optional.
template <typename T>
boost::asio::awaitable<std::optional<T>> as_optional(boost::asio::awaitable<T> task) {
  // Named first: GCC 12 destroys a co_await result twice when it is a constructor argument.
  T value = co_await std::move(task);
  co_return std::optional<T>(std::move(value));
}
}  // namespace detail

template <typename Executor, typename T>
T block_on(const Executor& executor, boost::asio::awaitable<T> task) {
  if constexpr (std::is_void_v<T>) {
    boost::asio::co_spawn(executor, std::move(task), boost::asio::use_future).get();
  } else {
    return *boost::asio::co_spawn(executor, detail::as_optional(std::move(task)),
                                  boost::asio::use_future)
                .get();
  }
}

// Written as one asynchronous operation rather than a coroutine around co_spawn: GCC 12
// miscompiles that form for class-type results (double destruction).
template <typename Function>
auto run_blocking(boost::asio::any_io_executor pool, Function fn) {
  using R = std::invoke_result_t<Function&>;
  static_assert(std::is_void_v<R> || std::is_default_constructible_v<R>,
                "the result is handed over through a default-constructed value");
  auto initiation = [pool](auto handler, Function f) {
    // Keep the awaiting side's executor busy while the work runs, then resume on it.
    boost::asio::any_io_executor resume_on =
        boost::asio::prefer(boost::asio::get_associated_executor(handler),
                            boost::asio::execution::outstanding_work.tracked);
    boost::asio::post(pool, [handler = std::move(handler), f = std::move(f),
                             resume_on = std::move(resume_on)]() mutable {
      std::exception_ptr error;
      if constexpr (std::is_void_v<R>) {
        try {
          f();
        } catch (...) {
          error = std::current_exception();
        }
        boost::asio::post(resume_on, [handler = std::move(handler), error]() mutable {
          std::move(handler)(error);
        });
      } else {
        R result{};
        try {
          result = f();
        } catch (...) {
          error = std::current_exception();
        }
        boost::asio::post(
            resume_on, [handler = std::move(handler), error, result = std::move(result)]() mutable {
              std::move(handler)(error, std::move(result));
            });
      }
    });
  };
  if constexpr (std::is_void_v<R>) {
    return boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                       void(std::exception_ptr)>(
        std::move(initiation), boost::asio::use_awaitable, std::move(fn));
  } else {
    return boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                       void(std::exception_ptr, R)>(
        std::move(initiation), boost::asio::use_awaitable, std::move(fn));
  }
}

template <typename Rep, typename Period>
boost::asio::awaitable<void> sleep_for(std::chrono::duration<Rep, Period> d) {
  // Named first: GCC 12 destroys a co_await result twice when it is a constructor argument.
  const auto executor = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer timer(executor, d);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

inline boost::asio::awaitable<void> sleep_until(std::chrono::steady_clock::time_point t) {
  const auto executor = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer timer(executor, t);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

inline boost::asio::awaitable<std::size_t> wait_first(boost::asio::awaitable<void> a,
                                                      boost::asio::awaitable<void> b) {
  auto executor = co_await boost::asio::this_coro::executor;
  // Each finished task posts its index; the first one posted is the answer.
  auto done = std::make_shared<Broadcast<std::size_t>>(2);
  auto receiver = done->subscribe();
  auto finish = [done](std::size_t index) {
    return [done, index](const std::exception_ptr& error) {
      report_task_failure("wait_first", error);
      done->send(index);
    };
  };
  boost::asio::co_spawn(executor, std::move(a), finish(0));
  boost::asio::co_spawn(executor, std::move(b), finish(1));
  auto first = co_await receiver.recv();
  co_return first.ok() ? first.value() : 0;
}

}  // namespace rilo::runtime
