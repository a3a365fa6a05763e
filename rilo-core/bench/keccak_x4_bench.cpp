// The four-state permutation: each four-way kernel against four scalar permutations (the
// baseline) in the same run. "ticks" is the TSC count per four permutations.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <cstdint>

#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keccak_x4.hpp"

namespace {

using rilo::crypto::KeccakX4Kernel;

template <typename Body>
void count_ticks(benchmark::State& state, Body&& body) {
  const std::uint64_t start = __rdtsc();
  for (auto _ : state) body();
  state.counters["ticks"] =
      static_cast<double>(__rdtsc() - start) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 * 200);
}

void BM_KeccakF1600_Scalar4(benchmark::State& state) {
  std::uint64_t states[4][25] = {};
  count_ticks(state, [&] {
    for (auto& s : states) rilo::crypto::keccak_f1600(s);
    benchmark::DoNotOptimize(states);
  });
}

void BM_KeccakF1600_X4(benchmark::State& state, KeccakX4Kernel kernel) {
  if (!rilo::crypto::keccak_x4_kernel_available(kernel)) {
    state.SkipWithError("kernel not supported by this processor");
    return;
  }
  rilo::crypto::KeccakX4State states{};
  count_ticks(state, [&] {
    rilo::crypto::keccak_f1600_x4_with(kernel, states);
    benchmark::DoNotOptimize(states);
  });
}

}  // namespace

BENCHMARK(BM_KeccakF1600_Scalar4);
BENCHMARK_CAPTURE(BM_KeccakF1600_X4, portable, KeccakX4Kernel::Portable);
BENCHMARK_CAPTURE(BM_KeccakF1600_X4, avx2, KeccakX4Kernel::Avx2);
