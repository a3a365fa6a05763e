// Proof-of-work search speed on several threads: evaluations per second (items_per_second, in
// wall-clock time) of search_nonce_parallel for 1, 2, 4, 8 and 14 threads, in calls of 8192
// nonces per thread as the miner makes them (the one-thread miner makes calls of 1024). Each
// call starts and joins its threads; BM_ShortCallThreads (1024 per thread) shows what that costs
// on a busy machine. BM_StopLatency times how long a search on N threads takes to return once
// its stop flag is raised (every thread polls it between batches of eight nonces).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "node/parallel_search.hpp"

namespace {

// A header-sized input (160 bytes of fields and a 63-character address); its bytes do not
// change the cost.
const rilo::Bytes& pow_input() {
  static const rilo::Bytes input(223, 0x5a);
  return input;
}

// CPU seconds used by every thread of the process so far.
double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Nothing meets this difficulty in practice, so every nonce of a range is evaluated.
constexpr std::uint64_t UNREACHABLE = ~0ull;

void search_per_thread(benchmark::State& state, std::uint64_t nonces_per_thread) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  const std::uint64_t range = nonces_per_thread * threads;
  std::uint64_t start = 0;
  std::uint64_t evaluated = 0;
  const double cpu_before = process_cpu_seconds();
  for (auto _ : state) {
    const auto out =
        rilo::node::search_nonce_parallel(pow_input(), UNREACHABLE, start, range, threads);
    if (out.found) state.SkipWithError("unexpected hit");
    evaluated += out.tried;
    start += range;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(evaluated));
  // Evaluations per CPU second of all threads: falls below the one-thread rate when threads
  // wait on memory or on each other, not when other programs take the processors.
  state.counters["per_cpu_second"] =
      static_cast<double>(evaluated) / (process_cpu_seconds() - cpu_before);
  state.SetLabel(std::string(rilo::pow::pow_kernel_name(rilo::pow::best_pow_kernel())));
}

void BM_SearchThreads(benchmark::State& state) {
  search_per_thread(state, 8192);
}
BENCHMARK(BM_SearchThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime();

void BM_ShortCallThreads(benchmark::State& state) {
  search_per_thread(state, 1024);
}
BENCHMARK(BM_ShortCallThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(14)->UseRealTime();

void BM_StopLatency(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    Clock::time_point raised;
    std::jthread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      raised = Clock::now();
      stop = true;
    });
    (void)rilo::node::search_nonce_parallel(pow_input(), UNREACHABLE, 0, ~0ull, threads, &stop);
    const auto returned = Clock::now();
    stopper.join();
    state.SetIterationTime(std::chrono::duration<double>(returned - raised).count());
  }
}
BENCHMARK(BM_StopLatency)
    ->Arg(1)
    ->Arg(4)
    ->Arg(14)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
