#include "node/node_log.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "node/node.hpp"

namespace rilo::node {
namespace {

std::atomic<bool> quiet{false};
std::mutex sink_mutex;
std::function<void(std::string_view)> test_sink;

}  // namespace

void set_event_log_quiet(bool value) {
  quiet.store(value);
}

void set_event_log_sink(std::function<void(std::string_view line)> sink) {
  std::lock_guard lock(sink_mutex);
  test_sink = std::move(sink);
}

std::string format_event_line(std::uint64_t unix_secs, std::string_view text) {
  const auto seconds = static_cast<std::time_t>(unix_secs);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = stamp;
  line += " rilo-node: ";
  line += text;
  line += '\n';
  return line;
}

void log_event(std::string_view text) {
  if (quiet.load()) return;
  const std::string line = format_event_line(unix_time_now(), text);
  // One write per line under the lock, so lines from different threads never interleave.
  std::lock_guard lock(sink_mutex);
  if (test_sink) {
    test_sink(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace rilo::node
