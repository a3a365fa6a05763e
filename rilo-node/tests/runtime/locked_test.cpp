/*
 * Checks that a value wrapped with its own lock is reached through the guard that locking returns.
 */
#include "runtime/locked.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "runtime_test_support.hpp"

namespace rilo::runtime {
namespace {

namespace asio = boost::asio;

TEST(Locked, GuardGivesAccessAndHoldsTheLock) {
  Runtime rt(2);
  rt.start();
  // The arguments build the vector itself, here two copies of "x", so one push_back gives a size
  // of 3.
  Locked<std::vector<std::string>> names(2, std::string("x"));
  auto size = testing::run_bounded(rt, [&]() -> asio::awaitable<std::size_t> {
    auto g = co_await names.lock();
    g->push_back("y");
    co_return g->size();
  }());
  EXPECT_EQ(size, 3u);
}

}  // namespace
}  // namespace rilo::runtime
