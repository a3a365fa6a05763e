// Benchmark support: TSC ticks per iteration, read once around Google Benchmark's whole timing
// loop so that the counter's own cost is spread over many calls.
#pragma once

#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Runs body once per iteration and sets the counter "ticks" (TSC ticks per iteration) and,
// when bytes is not 0, the bytes processed per iteration. Returns the ticks per iteration.
template <typename Body>
double count_ticks(benchmark::State& state, std::size_t bytes, Body&& body) {
  const std::uint64_t start = __rdtsc();
  for (auto _ : state) body();
  const std::uint64_t ticks = __rdtsc() - start;
  const auto iterations = std::max<std::int64_t>(state.iterations(), 1);
  const double per_iteration = static_cast<double>(ticks) / static_cast<double>(iterations);
  state.counters["ticks"] = per_iteration;
  if (bytes != 0) state.SetBytesProcessed(iterations * static_cast<std::int64_t>(bytes));
  return per_iteration;
}
