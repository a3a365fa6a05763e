/*
 * Counts cores in a made-up directory tree laid out like the kernel's processor listing, where the
 * right answer is known, then checks the mining thread limits against the machine the test runs
 * on.
 */
#include "node/miner_threads.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "../support/temp_dir.hpp"

namespace rilo::node {
namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(MinerThreads, PhysicalCoresCountSmtSiblingsOnce) {
  testing::TempDir dir;
  const std::filesystem::path root = dir.str();
  struct Cpu {
    const char* name;
    const char* package;
    const char* core;
  };
  // cpu0 and cpu1 share a core; cpu3 is core 0 of a second package; cpu4 is offline (no
  // topology); cpufreq is not a processor.
  const Cpu cpus[] = {{"cpu0", "0", "0"},
                      {"cpu1", "0", "0\n"},
                      {"cpu2", "0", "1"},
                      {"cpu3", "1", "0"},
                      {"cpufreq", "0", "7"}};
  for (const Cpu& cpu : cpus) {
    write_file(root / cpu.name / "topology" / "physical_package_id", cpu.package);
    write_file(root / cpu.name / "topology" / "core_id", cpu.core);
  }
  std::filesystem::create_directories(root / "cpu4");
  write_file(root / "cpu5" / "topology" / "core_id", "garbled");
  // The distinct package and core pairs are (0,0), (0,1) and (1,0), so three. The newline after
  // cpu1's core id must not part it from cpu0, and cpu5, with an unreadable core id, adds nothing.
  EXPECT_EQ(count_physical_cores(root), 3u);
  EXPECT_EQ(count_physical_cores(root / "missing"), 0u);
}

TEST(MinerThreads, RequestedCountIsKeptWithinTheProcessors) {
  const std::size_t logical = usable_logical_processors();
  EXPECT_GE(logical, 1u);
  // hardware_concurrency may return 0 when the count is not known, hence the floor of 1.
  EXPECT_LE(logical, std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_EQ(miner_search_threads(1), 1u);
  // Zero asks for one thread per physical core, still capped by the usable processors.
  EXPECT_EQ(miner_search_threads(0), std::min(physical_core_count(), logical));
  EXPECT_EQ(miner_search_threads(UINT64_MAX), logical);
  EXPECT_GE(physical_core_count(), 1u);
}

}  // namespace
}  // namespace rilo::node
