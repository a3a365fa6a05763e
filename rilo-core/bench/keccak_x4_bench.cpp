// The four-state permutation: each four-way kernel against four scalar permutations (the
// baseline) in the same run; and four SHAKE128 streams as matrix expansion draws them (34-byte
// seeds, five blocks each) against four scalar SHAKE128 calls. "ticks" is the TSC count per
// four permutations or four streams.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keccak_x4.hpp"
#include "tsc_ticks.hpp"

namespace {

using rilo::crypto::KeccakX4Kernel;

constexpr std::size_t SEED_BYTES = 34;
constexpr std::size_t STREAM_BYTES = 5 * 168;

std::array<std::array<std::uint8_t, SEED_BYTES>, 4> seeds() {
  std::array<std::array<std::uint8_t, SEED_BYTES>, 4> s{};
  for (int j = 0; j < 4; ++j) {
    for (std::size_t i = 0; i < SEED_BYTES; ++i) s[j][i] = static_cast<std::uint8_t>(i * 7 + j);
  }
  return s;
}

void BM_KeccakF1600_Scalar4(benchmark::State& state) {
  std::uint64_t states[4][25] = {};
  count_ticks(state, 4 * 200, [&] {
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
  count_ticks(state, 4 * 200, [&] {
    rilo::crypto::keccak_f1600_x4_with(kernel, states);
    benchmark::DoNotOptimize(states);
  });
}

void BM_Shake128_840_Scalar4(benchmark::State& state) {
  const auto in = seeds();
  std::uint8_t out[4][STREAM_BYTES];
  count_ticks(state, 4 * STREAM_BYTES, [&] {
    for (int j = 0; j < 4; ++j) rilo::crypto::shake128(in[j], out[j]);
    benchmark::DoNotOptimize(out);
  });
}

void BM_Shake128x4_840(benchmark::State& state) {
  const auto in = seeds();
  std::uint8_t out[4][STREAM_BYTES];
  count_ticks(state, 4 * STREAM_BYTES, [&] {
    rilo::crypto::Shake128x4 xof({in[0], in[1], in[2], in[3]});
    xof.squeeze({out[0], out[1], out[2], out[3]});
    benchmark::DoNotOptimize(out);
  });
}

}  // namespace

BENCHMARK(BM_KeccakF1600_Scalar4);
BENCHMARK_CAPTURE(BM_KeccakF1600_X4, portable, KeccakX4Kernel::Portable);
BENCHMARK_CAPTURE(BM_KeccakF1600_X4, avx2, KeccakX4Kernel::Avx2);
BENCHMARK_CAPTURE(BM_KeccakF1600_X4, avx512, KeccakX4Kernel::Avx512);
BENCHMARK(BM_Shake128_840_Scalar4);
BENCHMARK(BM_Shake128x4_840);
