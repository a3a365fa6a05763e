// Writing and reading the JSON form of a ChainState of 100,000 accounts and 1,000
// channels (throughput in bytes of JSON text per second).
#include <benchmark/benchmark.h>

#include <string>

#include "rilo/state/chain_state.hpp"
#include "rilo/state/chain_state_json.hpp"

namespace {

using rilo::state::ChainState;

// Builds the same state on each call: the keys, balances and channels are all derived from the
// loop counters, so runs can be compared.
ChainState big_state() {
  ChainState s(1);
  for (int i = 0; i < 100'000; ++i) {
    // Address-sized keys (63 characters) with spread-out balances.
    std::string key = "rilo1" + std::to_string(1'000'000'000 + i * 7919);
    // "rilo1" and ten digits give 15 characters, and the padding brings them to 63. The largest
    // number, 1'000'000'000 + 99'999 * 7919 = 1'791'892'081, still fits an int and has ten digits,
    // so no two keys collide.
    key.resize(63, 'q');
    // The cast comes before the multiplication so that the product is computed in 128 bits.
    s.accounts[key] = {static_cast<rilo::u128>(i) * 1'000'000'007u,
                       static_cast<std::uint64_t>(i % 50)};
  }
  for (int i = 0; i < 1'000; ++i) {
    std::string id = std::to_string(i);
    // The padding is a letter, so ids stay distinct: 1 becomes "1aaa..." and 10 becomes "10aa...".
    id.resize(64, 'a');
    rilo::state::ChannelState c;
    c.channel_id = id;
    // The accounts must be filled before this point, since begin() and rbegin() are dereferenced
    // without a check.
    c.sender = s.accounts.begin()->first;
    c.recipient = s.accounts.rbegin()->first;
    c.deposit_pulse = 1'000'000'000'000;
    c.root_hash_hex = std::string(64, 'b');
    c.max_steps = 1000;
    c.unit_price_pulse = 1'000'000'000;
    c.expires_at = 1'800'000'000;
    s.channels[id] = c;
  }
  return s;
}

const ChainState& shared_state() {
  // Built on the first call and then shared, so the benchmarks work on one identical state.
  static const ChainState state = big_state();
  return state;
}

void BM_WriteChainStateJson(benchmark::State& st) {
  const ChainState& s = shared_state();
  std::size_t bytes = 0;
  for (auto _ : st) {
    std::string text = rilo::state::to_json(s);
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteChainStateJson)->Unit(benchmark::kMillisecond);

void BM_ReadChainStateJson(benchmark::State& st) {
  // The text is written before the loop, so only reading is timed.
  const std::string text = rilo::state::to_json(shared_state());
  for (auto _ : st) {
    auto read = rilo::state::chain_state_from_json(text);
    if (!read.ok()) st.SkipWithError("read failed");
    benchmark::DoNotOptimize(read);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(text.size() * st.iterations()));
}
BENCHMARK(BM_ReadChainStateJson)->Unit(benchmark::kMillisecond);

// Baseline: copying the text once (memory bandwidth for the same number of bytes).
void BM_CopyTextBaseline(benchmark::State& st) {
  const std::string text = rilo::state::to_json(shared_state());
  for (auto _ : st) {
    std::string copy = text;
    benchmark::DoNotOptimize(copy.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(text.size() * st.iterations()));
}
BENCHMARK(BM_CopyTextBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
