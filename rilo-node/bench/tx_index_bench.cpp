// A transaction lookup on a chain of 10,000 blocks (4 transactions each): the index
// against the baseline of scanning the blocks' hash lists from the tip downward (the
// scan without any store read or JSON parsing, so the real scan is slower still).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "node/chain_indexes.hpp"

namespace {

constexpr std::uint64_t BLOCKS = 10'000;
constexpr std::uint64_t TXS_PER_BLOCK = 4;

rilo::Hash32 make_hash(std::uint64_t n) {
  rilo::Hash32 h{};
  std::uint64_t mixed = n * 0x9E3779B97F4A7C15ull;
  std::memcpy(h.data(), &mixed, sizeof mixed);
  std::memcpy(h.data() + 8, &n, sizeof n);
  return h;
}

std::vector<std::vector<rilo::Hash32>> make_chain() {
  std::vector<std::vector<rilo::Hash32>> chain(BLOCKS);
  for (std::uint64_t h = 0; h < BLOCKS; ++h) {
    for (std::uint64_t i = 0; i < TXS_PER_BLOCK; ++i)
      chain[h].push_back(make_hash(h * TXS_PER_BLOCK + i));
  }
  return chain;
}

// The transaction looked up sits in block 10, near the bottom of the chain.
const rilo::Hash32 TARGET = make_hash(10 * TXS_PER_BLOCK + 1);

void BM_ScanFromTip(benchmark::State& state) {
  auto chain = make_chain();
  for (auto _ : state) {
    std::uint64_t found = UINT64_MAX;
    for (std::uint64_t h = BLOCKS; h-- > 0 && found == UINT64_MAX;) {
      if (std::find(chain[h].begin(), chain[h].end(), TARGET) != chain[h].end()) found = h;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ScanFromTip);

void BM_IndexLookup(benchmark::State& state) {
  auto chain = make_chain();
  rilo::node::HashHeightIndex index;
  for (std::uint64_t h = 0; h < BLOCKS; ++h) index.add_block(h, chain[h]);
  for (auto _ : state) benchmark::DoNotOptimize(index.find(TARGET));
}
BENCHMARK(BM_IndexLookup);

}  // namespace
