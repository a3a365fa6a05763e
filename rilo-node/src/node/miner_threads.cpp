/*
 * Decides how many threads the miner searches with. A request of zero becomes the number of
 * physical cores read from sysfs, and the result is then held within the processors this process
 * may run on.
 */
#include "node/miner_threads.hpp"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace rilo::node {

namespace {

std::optional<long> read_number(const std::filesystem::path& file) {
  std::ifstream in(file);
  long value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

// cpu0, cpu1, ...: the logical processors (not cpufreq, cpuidle and the like).
bool is_cpu_folder(const std::string& name) {
  return name.size() > 3 && name.starts_with("cpu") &&
         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::size_t count_physical_cores(const std::filesystem::path& cpu_dir) {
  // Hardware threads of one core share the same package and core pair, so the set counts them
  // once: four processors reporting (0,0), (0,1), (0,0), (0,1) give 2.
  std::set<std::pair<long, long>> cores;
  std::error_code error;
  // The error_code overloads do not throw on a filesystem error; an unreadable directory ends the
  // loop at once and gives 0, which physical_core_count replaces.
  for (std::filesystem::directory_iterator it(cpu_dir, error), end; !error && it != end;
       it.increment(error)) {
    if (!is_cpu_folder(it->path().filename().string())) continue;
    const auto topology = it->path() / "topology";
    const auto package = read_number(topology / "physical_package_id");
    const auto core = read_number(topology / "core_id");
    if (package && core) cores.emplace(*package, *core);
  }
  return cores.size();
}

std::size_t usable_logical_processors() {
  // A cpuset or taskset may allow fewer than the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  // hardware_concurrency may return 0 when unknown; at least 1 keeps the clamp bounds below in
  // order.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t physical_core_count() {
  const std::size_t cores = count_physical_cores("/sys/devices/system/cpu");
  return cores > 0 ? cores : usable_logical_processors();
}

std::size_t miner_search_threads(std::uint64_t requested) {
  const std::uint64_t wanted = requested == 0 ? physical_core_count() : requested;
  // With 8 usable processors, a request for 16 gives 8.
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(wanted, 1, usable_logical_processors()));
}

}  // namespace rilo::node
