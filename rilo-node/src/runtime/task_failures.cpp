/*
 * Keeps a count of failures per site in one process-wide table and prints a line for the first
 * failure of each site. The count is updated under the table's mutex, which is released before
 * anything is written, so slow output does not hold up other reporters.
 */
#include "runtime/task_failures.hpp"

#include <iostream>
#include <map>
#include <mutex>

namespace rilo::runtime {

namespace {

struct FailureCounts {
  std::mutex mutex;
  // std::less<> lets find() search by string_view without building a string.
  std::map<std::string, std::uint64_t, std::less<>> by_site;
};

FailureCounts& counts() {
  static FailureCounts instance;
  return instance;
}

}  // namespace

std::string describe_exception(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void report_task_failure(std::string_view site, const std::exception_ptr& error,
                         std::ostream& err) {
  if (!error) return;
  bool first = false;
  {
    FailureCounts& all = counts();
    std::lock_guard lock(all.mutex);
    auto it = all.by_site.find(site);
    if (it == all.by_site.end()) it = all.by_site.emplace(std::string(site), 0).first;
    // The old count is tested: 0 becomes 1 and prints, later failures only count.
    first = it->second++ == 0;
  }
  if (!first) return;
  // One write per line: lines from tasks never interleave.
  err << "rilo-node: task " + std::string(site) + " failed: " + describe_exception(error) + "\n"
      << std::flush;
}

void report_task_failure(std::string_view site, const std::exception_ptr& error) {
  report_task_failure(site, error, std::cerr);
}

std::uint64_t task_failure_count(std::string_view site) {
  FailureCounts& all = counts();
  std::lock_guard lock(all.mutex);
  auto it = all.by_site.find(site);
  return it == all.by_site.end() ? 0 : it->second;
}

}  // namespace rilo::runtime
