#pragma once

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

namespace rilo::runtime {

// Records that the task started at `site` ended with `error` (nothing for a null error).
// Every failure is counted; the first one of each site is written to `err` as
// "rilo-node: task {site} failed: {what}" (never to standard output, whose lines are fixed).
void report_task_failure(std::string_view site, const std::exception_ptr& error, std::ostream& err);
// The same, written to standard error.
void report_task_failure(std::string_view site, const std::exception_ptr& error);

// How many failures `site` has reported so far.
std::uint64_t task_failure_count(std::string_view site);

// What an exception says: what() of a std::exception, else "unknown exception".
std::string describe_exception(const std::exception_ptr& error);

}  // namespace rilo::runtime
