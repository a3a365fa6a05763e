/*
 * Checks that failures of background tasks are counted per site name and written out once per
 * site. Failures are reported directly first, then through a detached task that throws. The counts
 * are looked up by name alone, so each test uses site names of its own.
 */
#include "runtime/task_failures.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "runtime/runtime.hpp"
#include "runtime/task.hpp"
#include "runtime_test_support.hpp"

namespace rilo::runtime {
namespace {

namespace asio = boost::asio;

// Throws and catches the value to get an exception_ptr that keeps its type, which need not derive
// from std::exception.
std::exception_ptr failure_of(auto thrown) {
  try {
    throw thrown;
  } catch (...) {
    return std::current_exception();
  }
}

TEST(TaskFailures, EachSiteIsCountedAndWrittenOnce) {
  std::ostringstream err;
  report_task_failure("site a", failure_of(std::runtime_error("disk gone")), err);
  report_task_failure("site a", failure_of(std::runtime_error("again")), err);
  report_task_failure("site b", failure_of(42), err);
  // A null pointer means no failure: nothing is written and the count stays 0.
  report_task_failure("site c", nullptr, err);
  EXPECT_EQ(err.str(),
            "rilo-node: task site a failed: disk gone\n"
            "rilo-node: task site b failed: unknown exception\n");
  EXPECT_EQ(task_failure_count("site a"), 2u);
  EXPECT_EQ(task_failure_count("site b"), 1u);
  EXPECT_EQ(task_failure_count("site c"), 0u);
}

TEST(TaskFailures, DetachedTasksReportWhatEscapesThem) {
  Runtime rt(1);
  rt.start();
  spawn_detached(
      rt.executor(),
      []() -> asio::awaitable<void> {
        throw std::runtime_error("escaped");
        // Not reached, but its presence is what makes the lambda a coroutine.
        co_return;
      }(),
      "throwing test task");
  // The task is detached, so its report is polled for: 500 rounds of 2 ms, about a second.
  for (int i = 0; i < 500 && task_failure_count("throwing test task") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(task_failure_count("throwing test task"), 1u);
  rt.stop();
}

}  // namespace
}  // namespace rilo::runtime
