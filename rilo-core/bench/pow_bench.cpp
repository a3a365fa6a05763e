// Proof-of-work speed on one thread: one evaluation, a plain one-at-a-time search loop (the
// baseline), and the batched nonce search with each kernel this processor runs. Compare the
// items_per_second (evaluations per second) of the searches with the plain loop's.
#include <benchmark/benchmark.h>

#include <string>

#include "rilo/pow/nonce_search.hpp"
#include "rilo/pow/rx_pow.hpp"
#include "rilo/pow/target.hpp"

namespace {

// A header-sized input (160 bytes of fields and a 63-character address).
const rilo::Bytes& pow_input() {
  static const rilo::Bytes input = [] {
    rilo::Bytes b(223);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return b;
  }();
  return input;
}

// Nothing meets this difficulty in practice, so every nonce of a batch is evaluated.
constexpr std::uint64_t UNREACHABLE = ~0ull;
constexpr std::uint64_t BATCH = 64;

void BM_EvalOne(benchmark::State& state) {
  std::uint64_t nonce = 0;
  for (auto _ : state) benchmark::DoNotOptimize(rilo::pow::eval_rilo_rx_pow(pow_input(), nonce++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvalOne);

void BM_SearchPlainLoop(benchmark::State& state) {
  const rilo::Hash32 target = rilo::pow::difficulty_to_target(UNREACHABLE);
  std::uint64_t nonce = 0;
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < BATCH; ++i) {
      const rilo::Hash32 h = rilo::pow::eval_rilo_rx_pow(pow_input(), nonce++);
      if (rilo::pow::hash_meets_target(h, target)) state.SkipWithError("unexpected hit");
    }
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_SearchPlainLoop);

// Searches of `range` nonces each with `kernel`, none qualifying.
void search_ranges(benchmark::State& state, rilo::pow::PowKernel kernel, std::uint64_t range) {
  if (!rilo::pow::pow_kernel_supported(kernel)) {
    state.SkipWithError("kernel not supported on this processor");
    return;
  }
  std::uint64_t start = 0;
  for (auto _ : state) {
    const auto out = rilo::pow::search_nonce_with(kernel, pow_input(), UNREACHABLE, start, range);
    benchmark::DoNotOptimize(out.tried);
    start += range;
  }
  state.SetItemsProcessed(state.iterations() * range);
  state.SetLabel(std::string(rilo::pow::pow_kernel_name(kernel)));
}

void BM_Search(benchmark::State& state, rilo::pow::PowKernel kernel) {
  search_ranges(state, kernel, BATCH);
}
BENCHMARK_CAPTURE(BM_Search, best, rilo::pow::best_pow_kernel());
BENCHMARK_CAPTURE(BM_Search, portable, rilo::pow::PowKernel::Portable);
BENCHMARK_CAPTURE(BM_Search, vector, rilo::pow::PowKernel::Vector);
BENCHMARK_CAPTURE(BM_Search, avx2, rilo::pow::PowKernel::Avx2);
BENCHMARK_CAPTURE(BM_Search, avx512, rilo::pow::PowKernel::Avx512);
BENCHMARK_CAPTURE(BM_Search, avx2_overlap, rilo::pow::PowKernel::Avx2Overlap);

// The miner's calls are far longer (65536 nonces), so a kernel's start and end cost (the
// overlapped kernel's first fill and last mix run alone) weighs less than in BM_Search.
void BM_SearchLongRange(benchmark::State& state, rilo::pow::PowKernel kernel) {
  search_ranges(state, kernel, 64 * BATCH);
}
BENCHMARK_CAPTURE(BM_SearchLongRange, best, rilo::pow::best_pow_kernel());
BENCHMARK_CAPTURE(BM_SearchLongRange, avx2, rilo::pow::PowKernel::Avx2);

}  // namespace
