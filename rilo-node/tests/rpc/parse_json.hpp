// Test helper: a JSON document from text, failing the current test (and giving null) when the
// text does not parse.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "rilo/wire/json.hpp"

namespace rilo::rpc::testing {

inline wire::json::Value parse(std::string_view text) {
  auto v = wire::json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? v.value() : wire::json::Value();
}

}  // namespace rilo::rpc::testing
