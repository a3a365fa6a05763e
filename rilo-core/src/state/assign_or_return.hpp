// Internal: RILO_ASSIGN_OR_RETURN(lhs, expr) evaluates a Result-returning expression,
// returns its error (converted to the caller's error type) on failure, and otherwise
// assigns the value to `lhs`, which may be a declaration such as `auto x`.
#pragma once

#include <utility>

#include "rilo/common/result.hpp"

#define RILO_STATE_CONCAT_INNER(a, b) a##b
#define RILO_STATE_CONCAT(a, b) RILO_STATE_CONCAT_INNER(a, b)
#define RILO_ASSIGN_OR_RETURN(lhs, expr) \
  RILO_ASSIGN_OR_RETURN_IMPL(RILO_STATE_CONCAT(rilo_assign_, __LINE__), lhs, expr)
#define RILO_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)                \
  auto tmp = (expr);                                              \
  if (!tmp.ok()) return ::rilo::make_err(std::move(tmp).error()); \
  lhs = std::move(tmp).value()
