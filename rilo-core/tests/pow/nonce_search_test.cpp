#include "rilo/pow/nonce_search.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rilo/pow/rx_pow.hpp"
#include "rilo/pow/target.hpp"

namespace {

using rilo::Bytes;
using rilo::pow::FoundNonce;
using rilo::pow::NonceSearchOutcome;
using rilo::pow::PowKernel;

// The reference: try start, start + 1, ... one at a time.
NonceSearchOutcome one_by_one(const Bytes& input, std::uint64_t difficulty, std::uint64_t start,
                              std::uint64_t count) {
  NonceSearchOutcome out;
  for (std::uint64_t i = 0; i < count; ++i) {
    const rilo::Hash32 h = rilo::pow::eval_rilo_rx_pow(input, start + i);
    ++out.tried;
    if (rilo::pow::hash_meets_difficulty(h, difficulty)) {
      out.found = FoundNonce{start + i, h};
      break;
    }
  }
  return out;
}

class NonceSearch : public testing::TestWithParam<PowKernel> {
 protected:
  void SetUp() override {
    if (!rilo::pow::pow_kernel_supported(GetParam())) GTEST_SKIP() << "processor lacks this kernel";
  }
};

TEST_P(NonceSearch, MatchesOneByOneOnRandomInputs) {
  std::mt19937_64 rng(20261230);
  for (int round = 0; round < 24; ++round) {
    Bytes input(rng() % 300);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    const std::uint64_t difficulty = 1 + rng() % 12;  // 1 qualifies at the first nonce
    const std::uint64_t start = rng() % 1000;
    const std::uint64_t count = 1 + rng() % 23;  // full batches and a ragged end
    const NonceSearchOutcome want = one_by_one(input, difficulty, start, count);
    const NonceSearchOutcome got =
        rilo::pow::search_nonce_with(GetParam(), input, difficulty, start, count);
    ASSERT_EQ(got.found, want.found) << "round " << round;
    ASSERT_EQ(got.tried, want.tried) << "round " << round;
  }
}

// The first nonce of `input` that meets `difficulty` after at least `misses` that do not.
std::uint64_t nonce_after_misses(const Bytes& input, std::uint64_t difficulty,
                                 std::uint64_t misses) {
  std::uint64_t run = 0;
  for (std::uint64_t nonce = 0; nonce < 5000; ++nonce) {
    if (!rilo::pow::hash_meets_difficulty(rilo::pow::eval_rilo_rx_pow(input, nonce), difficulty)) {
      ++run;
    } else if (run >= misses) {
      return nonce;
    } else {
      run = 0;
    }
  }
  ADD_FAILURE() << "no such nonce";
  return 0;
}

TEST_P(NonceSearch, EveryLanePositionCanWin) {
  // Started p places before a qualifying nonce that follows a run of misses, the search meets
  // it at position p of its range: every position of the first three batches of eight wins once
  // (the overlapped kernel finishes a batch only while starting the next, or at the end).
  constexpr std::uint64_t DIFFICULTY = 16;
  constexpr std::uint64_t BATCH = 24;
  const Bytes input = {1, 2, 3};
  static const std::uint64_t winner = nonce_after_misses(input, DIFFICULTY, BATCH - 1);
  const rilo::Hash32 winner_hash = rilo::pow::eval_rilo_rx_pow(input, winner);
  for (std::uint64_t p = 0; p < BATCH; ++p) {
    const auto got = rilo::pow::search_nonce_with(GetParam(), input, DIFFICULTY, winner - p, BATCH);
    ASSERT_TRUE(got.found) << p;
    EXPECT_EQ(*got.found, (FoundNonce{winner, winner_hash})) << p;
    EXPECT_EQ(got.tried, p + 1);
  }
  // A range with no qualifying nonce is covered to its end.
  const auto miss = rilo::pow::search_nonce_with(GetParam(), input, 1ull << 62, 0, BATCH);
  EXPECT_FALSE(miss.found);
  EXPECT_EQ(miss.tried, BATCH);
}

TEST_P(NonceSearch, StopsAtTheLastNonce) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const Bytes input = {9};
  const auto got = rilo::pow::search_nonce_with(GetParam(), input, 1ull << 62, max - 5, 1000);
  EXPECT_FALSE(got.found);
  EXPECT_EQ(got.tried, 6u);
  EXPECT_EQ(rilo::pow::search_nonce_with(GetParam(), input, 1, 5, 0).tried, 0u);
  const auto last = rilo::pow::search_nonce_with(GetParam(), input, 1, max, 3);
  ASSERT_TRUE(last.found);
  EXPECT_EQ(last.found->nonce, max);
}

TEST_P(NonceSearch, StopFlagEndsTheSearch) {
  const Bytes input = {4, 5};
  std::atomic<bool> stop{true};
  const auto got = rilo::pow::search_nonce_with(GetParam(), input, 1, 0, 100, &stop);
  EXPECT_FALSE(got.found);
  EXPECT_EQ(got.tried, 0u);

  // Raised by another thread while a search that would run for hours is under way.
  stop = false;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
  });
  const auto stopped = rilo::pow::search_nonce_with(GetParam(), input, ~0ull, 0, 1ull << 40, &stop);
  stopper.join();
  // On a loaded machine the flag may be raised before the first batch, so only the early end
  // counts.
  EXPECT_FALSE(stopped.found);
  EXPECT_LT(stopped.tried, 1ull << 40);
}

TEST_P(NonceSearch, ThreadsSearchIndependently) {
  std::vector<NonceSearchOutcome> results(3);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      const Bytes input = {static_cast<std::uint8_t>(t)};
      results[t] = rilo::pow::search_nonce_with(GetParam(), input, 6, 0, 64);
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < results.size(); ++t) {
    const Bytes input = {static_cast<std::uint8_t>(t)};
    EXPECT_EQ(results[t].found, one_by_one(input, 6, 0, 64).found) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, NonceSearch, testing::ValuesIn(rilo::pow::ALL_POW_KERNELS),
                         [](const auto& info) {
                           return std::string(rilo::pow::pow_kernel_name(info.param));
                         });

TEST(NonceSearchDefault, UsesASupportedKernel) {
  EXPECT_TRUE(rilo::pow::pow_kernel_supported(rilo::pow::best_pow_kernel()));
  const Bytes input = {7};
  EXPECT_EQ(rilo::pow::search_nonce(input, 5, 0, 40).found, one_by_one(input, 5, 0, 40).found);
}

}  // namespace
