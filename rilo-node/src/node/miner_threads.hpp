// How many proof-of-work search threads the miner runs (--threads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace rilo::node {

// Distinct (physical_package_id, core_id) pairs of the cpuN/topology folders under `cpu_dir`
// (SMT siblings count once); 0 when none can be read.
std::size_t count_physical_cores(const std::filesystem::path& cpu_dir);

// This machine's physical cores (from /sys/devices/system/cpu), else its logical processors;
// at least 1.
std::size_t physical_core_count();

// The logical processors this process may run on (its CPU affinity), at least 1.
std::size_t usable_logical_processors();

// The search threads for `--threads requested`: 0 means physical_core_count(); never more than
// usable_logical_processors() (more would only take turns on them), never less than 1.
std::size_t miner_search_threads(std::uint64_t requested);

}  // namespace rilo::node
