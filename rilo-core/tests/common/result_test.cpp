// The error-propagation macros: the value flows on, the first error comes back converted, and
// nothing after it runs.
#include "rilo/common/result.hpp"

#include <gtest/gtest.h>

#include <coroutine>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rilo {
namespace {

// An error type the callee's error converts into, as StateError takes a WireError.
struct Wrapped {
  std::string text;
  Wrapped() = default;
  Wrapped(int code) : text("code " + std::to_string(code)) {}  // NOLINT: conversion
};

Result<int, int> half(int n) {
  if (n % 2 != 0) return make_err(n);
  return n / 2;
}

Result<void, int> check_positive(int n) {
  if (n <= 0) return make_err(n);
  return {};
}

Result<int, Wrapped> quarter(int n, std::vector<int>& reached) {
  RILO_TRY(check_positive(n));
  reached.push_back(1);
  RILO_ASSIGN_OR_RETURN(const int h, half(n));
  reached.push_back(2);
  int q = 0;
  RILO_ASSIGN_OR_RETURN(q, half(h));  // assigns to an existing variable
  reached.push_back(3);
  return q;
}

// The smallest coroutine returning a Result: it runs to completion when called.
template <typename T>
struct Eager {
  struct promise_type {
    std::optional<T> value;
    Eager get_return_object() {
      return Eager{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template <typename U>
    void return_value(U&& v) {
      value.emplace(std::forward<U>(v));
    }
    void unhandled_exception() { std::terminate(); }
  };
  explicit Eager(std::coroutine_handle<promise_type> h) : handle(h) {}
  Eager(Eager&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  ~Eager() {
    if (handle) handle.destroy();
  }
  T get() { return std::move(*handle.promise().value); }
  std::coroutine_handle<promise_type> handle;
};

Eager<Result<int, Wrapped>> co_quarter(int n, std::vector<int>& reached) {
  RILO_CO_TRY(check_positive(n));
  reached.push_back(1);
  RILO_CO_ASSIGN_OR_RETURN(const int h, half(n));
  reached.push_back(2);
  RILO_CO_ASSIGN_OR_RETURN(const int q, half(h));
  reached.push_back(3);
  co_return q;
}

TEST(ResultMacros, PropagateTheFirstErrorAndStopThere) {
  struct Case {
    int input;
    std::optional<int> value;
    std::string error;
    std::vector<int> reached;
  };
  const Case cases[] = {
      {12, 3, "", {1, 2, 3}},
      {-4, std::nullopt, "code -4", {}},    // RILO_TRY on a Result<void, E>
      {7, std::nullopt, "code 7", {1}},     // first assignment
      {6, std::nullopt, "code 3", {1, 2}},  // second assignment, into an existing variable
  };
  for (const Case& c : cases) {
    for (const bool coroutine : {false, true}) {
      std::vector<int> reached;
      const Result<int, Wrapped> got =
          coroutine ? co_quarter(c.input, reached).get() : quarter(c.input, reached);
      SCOPED_TRACE(std::to_string(c.input) + (coroutine ? " coroutine" : " function"));
      EXPECT_EQ(reached, c.reached);
      ASSERT_EQ(got.ok(), c.value.has_value());
      if (c.value) {
        EXPECT_EQ(*got, *c.value);
      } else {
        EXPECT_EQ(got.error().text, c.error);
      }
    }
  }
}

}  // namespace
}  // namespace rilo
