// ML-DSA-65 key generation, signing and verification on each arithmetic back end: median TSC
// ticks (rdtsc) and median microseconds per call. Signing varies the message per call so that
// the median covers the spread of rejection rounds.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "rilo/crypto/ml_dsa65.hpp"

namespace {

using namespace rilo::crypto::ml_dsa65;

// Measures how many TSC ticks pass in a microsecond by reading both clocks around a 50 ms sleep.
// For example, 150,000,000 ticks over 50,000 us give 3000. The sleep is paid once, because the
// rate is kept in a static.
double tsc_ticks_per_us() {
  static const double rate = [] {
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t c0 = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t c1 = __rdtsc();
    const auto t1 = std::chrono::steady_clock::now();
    return static_cast<double>(c1 - c0) /
           std::chrono::duration<double, std::micro>(t1 - t0).count();
  }();
  return rate;
}

template <typename Op>
void run_timed(benchmark::State& state, Backend backend, Op op) {
  // op is not told which back end to use, so the choice has to be made before its first call.
  if (!select_backend(backend)) {
    state.SkipWithError("back end not supported by this processor");
    return;
  }
  std::vector<std::uint64_t> ticks;
  std::uint64_t i = 0;
  for (auto _ : state) {
    const std::uint64_t t0 = __rdtsc();
    op(i++);
    // The counter is read before push_back runs, so growth of the vector is not part of the
    // sample.
    ticks.push_back(__rdtsc() - t0);
  }
  std::sort(ticks.begin(), ticks.end());
  // With an even number of samples this takes the upper of the two middle ones: index 2 of 4.
  const double median = static_cast<double>(ticks[ticks.size() / 2]);
  state.counters["median_ticks"] = median;
  // Asked for only after the loop, so the calibration sleep cannot fall into the timed part.
  state.counters["median_us"] = median / tsc_ticks_per_us();
}

Seed seed_of(std::uint64_t i) {
  Seed s{};
  // Spreads i over the first eight bytes, lowest first: 0x0102 gives 2, 1, 0 and so on. Different
  // counters therefore give different seeds.
  for (int b = 0; b < 8; ++b) s[b] = static_cast<std::uint8_t>(i >> (8 * b));
  return s;
}

void BM_KeyGen(benchmark::State& state, Backend backend) {
  run_timed(state, backend,
            [](std::uint64_t i) { benchmark::DoNotOptimize(keygen_internal(seed_of(i))); });
}

void BM_Sign(benchmark::State& state, Backend backend) {
  // The key pair is made before run_timed, so its cost is not sampled.
  const auto keys = keygen_internal(seed_of(1));
  run_timed(state, backend, [&](std::uint64_t i) {
    std::uint8_t msg[32] = {};
    for (int b = 0; b < 8; ++b) msg[b] = static_cast<std::uint8_t>(i >> (8 * b));
    // Key and Rnd are the same in each call, so the differences in signing time come from the
    // message.
    benchmark::DoNotOptimize(sign(keys.secret_key, msg, {}, Rnd{}));
  });
}

void BM_Verify(benchmark::State& state, Backend backend) {
  const auto keys = keygen_internal(seed_of(1));
  const std::uint8_t msg[32] = {1, 2, 3};
  const Signature sig = sign(keys.secret_key, msg, {}, Rnd{}).value();
  run_timed(state, backend, [&](std::uint64_t) {
    benchmark::DoNotOptimize(verify(keys.public_key, msg, {}, sig));
  });
}

BENCHMARK_CAPTURE(BM_KeyGen, portable, Backend::Portable);
BENCHMARK_CAPTURE(BM_KeyGen, avx2, Backend::Avx2);
BENCHMARK_CAPTURE(BM_Sign, portable, Backend::Portable);
BENCHMARK_CAPTURE(BM_Sign, avx2, Backend::Avx2);
BENCHMARK_CAPTURE(BM_Verify, portable, Backend::Portable);
BENCHMARK_CAPTURE(BM_Verify, avx2, Backend::Avx2);

}  // namespace
