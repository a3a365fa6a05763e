#include "node/parallel_search.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>

#include "node/joined_threads.hpp"

namespace rilo::node {
namespace {

using std::chrono::milliseconds;

constexpr std::uint64_t UNREACHABLE = std::numeric_limits<std::uint64_t>::max();

// Threads of this process, as the kernel lists them.
std::size_t live_threads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// True once the process is back to `count` threads (a joined thread may linger a moment in
// the kernel's list); gives up after a second.
bool back_to(std::size_t count) {
  for (int wait = 0; wait < 100 && live_threads() != count; ++wait)
    std::this_thread::sleep_for(milliseconds(10));
  return live_threads() == count;
}

TEST(ParallelSearch, FindsWhatTheOneThreadSearchFinds) {
  // Difficulties of a few chunks' worth of nonces, so finds land in late chunks while other
  // threads are busy in later ones still; ranges end inside chunks.
  const std::size_t before = live_threads();
  std::mt19937_64 rng(20261230);
  for (int round = 0; round < 6; ++round) {
    Bytes input(1 + rng() % 200);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    const std::uint64_t difficulty = 1 + rng() % 160;
    const std::uint64_t start = rng() % 100000;
    const std::uint64_t count = 1 + rng() % 300;
    const auto want = pow::search_nonce(input, difficulty, start, count);
    for (std::size_t threads : {2, 3, 5, 8}) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", " << threads << " threads");
      const auto got = search_nonce_parallel(input, difficulty, start, count, threads);
      EXPECT_EQ(got.found, want.found);
      if (!want.found) {
        EXPECT_EQ(got.tried, count);
      }
      EXPECT_GE(got.tried, want.tried);
    }
  }
  EXPECT_TRUE(back_to(before)) << live_threads() << " threads, " << before << " before";
}

TEST(ParallelSearch, StaysWithinTheNonceSpace) {
  constexpr std::uint64_t LAST = std::numeric_limits<std::uint64_t>::max();
  const Bytes input = {9};
  EXPECT_EQ(search_nonce_parallel(input, UNREACHABLE, LAST - 200, 1000, 4).tried, 201u);
  EXPECT_EQ(search_nonce_parallel(input, 1, LAST, 1000, 4).found->nonce, LAST);
  EXPECT_EQ(search_nonce_parallel(input, 1, 0, 0, 4).tried, 0u);
}

TEST(ParallelSearch, StopFlagEndsEveryThread) {
  const Bytes input = {4, 5};
  const std::size_t before = live_threads();
  std::atomic<bool> stop{true};
  const auto at_once = search_nonce_parallel(input, 1, 0, 1000, 4, &stop);
  EXPECT_FALSE(at_once.found);
  EXPECT_EQ(at_once.tried, 0u);

  // Raised while a search that would run for days is under way on every thread.
  stop = false;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(milliseconds(50));
    stop = true;
  });
  const auto stopped =
      search_nonce_parallel(input, UNREACHABLE, 0, std::uint64_t{1} << 40, 4, &stop);
  stopper.join();
  EXPECT_FALSE(stopped.found);
  EXPECT_TRUE(back_to(before)) << live_threads() << " threads, " << before << " before";
}

TEST(JoinedThreads, AFailingThreadEndsTheOthersAndIsRethrown) {
  for (std::size_t failing : {0, 2}) {
    SCOPED_TRACE(failing);
    constexpr std::size_t COUNT = 4;
    std::atomic<bool> give_up{false};
    std::atomic<std::size_t> told{0};
    auto body = [&](std::size_t index) {
      if (index == failing) throw std::runtime_error("scratchpad unavailable");
      for (int wait = 0; wait < 500 && !give_up.load(); ++wait)
        std::this_thread::sleep_for(milliseconds(10));
      if (give_up.load()) ++told;
    };
    EXPECT_THROW(
        {
          try {
            run_joined(COUNT, body, give_up);
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "scratchpad unavailable");
            throw;
          }
        },
        std::runtime_error);
    EXPECT_EQ(told.load(), COUNT - 1);
  }
}

}  // namespace
}  // namespace rilo::node
