// Result<T, E>: either a value or an error, never both. Consensus code returns
// it instead of throwing. Result<void, E> carries only the error case.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace rilo {

// Tag wrapper so that Result<T, E> can be built from an error even when T and E are the same type.
template <typename E>
struct Err {
  E error;
};
template <typename E>
Err<std::decay_t<E>> make_err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : data_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <typename U>
  Result(Err<U> err) : data_(std::in_place_index<1>, std::move(err.error)) {}  // NOLINT

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { return std::get<1>(data_); }
  const E& error() const& { return std::get<1>(data_); }
  E&& error() && { return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, E> data_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <typename U>
  Result(Err<U> err) : error_(std::move(err.error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace rilo

// Propagates the error of an expression returning Result<…, E> from a function returning Result<…,
// E2> where E converts to E2.
#define RILO_TRY(expr)                                                                        \
  do {                                                                                        \
    auto rilo_try_result_ = (expr);                                                           \
    if (!rilo_try_result_.ok()) return ::rilo::make_err(std::move(rilo_try_result_).error()); \
  } while (0)

#define RILO_RESULT_CONCAT_INNER(a, b) a##b
#define RILO_RESULT_CONCAT(a, b) RILO_RESULT_CONCAT_INNER(a, b)
#define RILO_RESULT_TEMP RILO_RESULT_CONCAT(rilo_result_, __LINE__)

// Evaluates a Result-returning expression once; on failure returns its error (converted to the
// caller's error type), otherwise moves the value into `lhs`, which may declare it
// (`RILO_ASSIGN_OR_RETURN(const auto x, f());`). One use per line: it declares a temporary.
#define RILO_ASSIGN_OR_RETURN(lhs, expr) RILO_ASSIGN_OR_RETURN_IMPL(RILO_RESULT_TEMP, lhs, expr)
#define RILO_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)                \
  auto tmp = (expr);                                              \
  if (!tmp.ok()) return ::rilo::make_err(std::move(tmp).error()); \
  lhs = std::move(tmp).value()

// The same two for coroutines returning a Result (co_return instead of return). The
// expression may itself be a co_await.
#define RILO_CO_TRY(expr)                                                                        \
  do {                                                                                           \
    auto rilo_try_result_ = (expr);                                                              \
    if (!rilo_try_result_.ok()) co_return ::rilo::make_err(std::move(rilo_try_result_).error()); \
  } while (0)
#define RILO_CO_ASSIGN_OR_RETURN(lhs, expr) \
  RILO_CO_ASSIGN_OR_RETURN_IMPL(RILO_RESULT_TEMP, lhs, expr)
#define RILO_CO_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)                \
  auto tmp = (expr);                                                 \
  if (!tmp.ok()) co_return ::rilo::make_err(std::move(tmp).error()); \
  lhs = std::move(tmp).value()
