// Admission into a full mempool: submit_tx with 100, 1,000 and 5,000 pending transactions,
// with the trial view and the signature cache (each admission applies only the new transaction)
// and without both (each admission replays and re-verifies every pending transaction, the
// baseline). Then the first admission after a block, which rebuilds the trial view by replaying
// every pending transaction, with the signature cache and without it (the baseline).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "node/miner.hpp"
#include "node/node.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task.hpp"

namespace {

using namespace rilo;

constexpr std::uint64_t CHAIN_ID = 7;
constexpr std::size_t MAX_PENDING = 5000;
constexpr std::size_t MAX_MEASURED = 200;

const std::string& seed_hex() {
  static const std::string seed = wire::to_hex(Bytes(32, 0x42));
  return seed;
}

// Transfers from the genesis key with nonces 0, 1, 2, ..., signed once for all benchmarks.
const std::vector<wire::SignedTransaction>& transfers() {
  static const std::vector<wire::SignedTransaction> txs = [] {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x42);
    const auto key = crypto::generate_keypair_from_seed(seed).value();
    const auto recipient = crypto::generate_keypair_from_seed({}).value().address;
    std::vector<wire::SignedTransaction> out;
    for (std::uint64_t nonce = 0; nonce < MAX_PENDING + MAX_MEASURED; ++nonce) {
      wire::SignedTransaction tx;
      tx.chain_id = CHAIN_ID;
      tx.nonce = nonce;
      tx.payload = wire::Transfer{key.address, recipient, "1", "100000000"};
      tx.public_key_hex = wire::to_hex(key.public_key);
      auto preimage = wire::signing_preimage(tx).value();
      tx.signature_hex = wire::to_hex(crypto::sign_message(preimage, key.secret_key).value());
      out.push_back(std::move(tx));
    }
    return out;
  }();
  return txs;
}

struct BenchNode {
  BenchNode() {
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("rilo-mempool-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    instance = node::Node::create({dir.string(), CHAIN_ID, seed_hex(), {}, true, false}).value();
    rt.start();
  }
  ~BenchNode() {
    rt.stop();
    instance.reset();
    std::filesystem::remove_all(dir);
  }
  bool submit(const wire::SignedTransaction& tx) {
    return runtime::block_on(rt.executor(), instance->submit_tx(tx, false)).ok();
  }
  void set_trial_view(bool enabled) {
    runtime::block_on(rt.executor(), [](node::Node& s, bool on) -> boost::asio::awaitable<void> {
      auto pool = co_await s.locks_for_tests().mempool();
      pool->set_trial_view_enabled(on);
    }(*instance, enabled));
  }
  // Stores an empty block on the committed state: the pending list stays, the view is stale.
  void accept_empty_block(std::uint64_t timestamp) {
    auto chain_state = runtime::block_on(rt.executor(), instance->committed_state());
    auto block =
        chain_state.build_candidate_block(instance->miner_address(), {}, timestamp).value().block;
    node::seal_block(block);
    auto stored = runtime::block_on(rt.executor(), instance->accept_block(block));
    if (!node::stored(stored)) throw std::runtime_error("empty block refused");
  }

  std::filesystem::path dir;
  std::shared_ptr<node::Node> instance;
  runtime::Runtime rt{1};
};

// Admits the first `pending` signed transfers.
void fill(BenchNode& node, std::size_t pending, benchmark::State& state) {
  for (std::size_t i = 0; i < pending; ++i) {
    if (!node.submit(transfers()[i])) state.SkipWithError("filling the mempool failed");
  }
}

// Admits the next unused transfer; false when none is left.
bool submit_next(BenchNode& node, std::size_t& next, benchmark::State& state) {
  if (next == transfers().size()) {
    state.SkipWithError("out of signed transactions");
    return false;
  }
  if (!node.submit(transfers()[next++])) state.SkipWithError("admission refused");
  return true;
}

void cases(benchmark::internal::Benchmark* b, const char* switch_name) {
  b->ArgNames({"pending", switch_name});
  b->Unit(benchmark::kMillisecond);
  b->UseRealTime();
}

// Both the trial view and the signature cache on, or (the baseline) both off.
void BM_SubmitTx(benchmark::State& state) {
  const auto pending = static_cast<std::size_t>(state.range(0));
  const bool trial_view = state.range(1) != 0;
  BenchNode node;
  fill(node, pending, state);
  node.set_trial_view(trial_view);
  node.instance->signatures().set_enabled(trial_view);
  std::size_t next = pending;
  for (auto _ : state) {
    if (!submit_next(node, next, state)) break;
  }
  state.counters["admissions_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void admission_cases(benchmark::internal::Benchmark* b) {
  cases(b, "trial_view");
}

BENCHMARK(BM_SubmitTx)
    ->Apply(admission_cases)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Iterations(MAX_MEASURED);
BENCHMARK(BM_SubmitTx)->Apply(admission_cases)->Args({100, 0})->Iterations(50);
BENCHMARK(BM_SubmitTx)->Apply(admission_cases)->Args({1000, 0})->Iterations(10);
BENCHMARK(BM_SubmitTx)->Apply(admission_cases)->Args({5000, 0})->Iterations(3);

// Each iteration stores an empty block (not timed), then times the one admission that follows,
// which rebuilds the trial view; with the signature cache on or (the baseline) off.
void BM_FirstAdmissionAfterBlock(benchmark::State& state) {
  const auto pending = static_cast<std::size_t>(state.range(0));
  BenchNode node;
  node.instance->signatures().set_enabled(state.range(1) != 0);
  fill(node, pending, state);
  std::size_t next = pending;
  std::uint64_t timestamp = node::unix_time_now();
  for (auto _ : state) {
    state.PauseTiming();
    timestamp += 100;  // slower than the target pace: the difficulty stays low
    node.accept_empty_block(timestamp);
    state.ResumeTiming();
    if (!submit_next(node, next, state)) break;
  }
}

void rebuild_cases(benchmark::internal::Benchmark* b) {
  cases(b, "cache");
}

BENCHMARK(BM_FirstAdmissionAfterBlock)
    ->Apply(rebuild_cases)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Iterations(20);
BENCHMARK(BM_FirstAdmissionAfterBlock)->Apply(rebuild_cases)->Args({100, 0})->Iterations(20);
BENCHMARK(BM_FirstAdmissionAfterBlock)->Apply(rebuild_cases)->Args({1000, 0})->Iterations(5);
BENCHMARK(BM_FirstAdmissionAfterBlock)->Apply(rebuild_cases)->Args({5000, 0})->Iterations(3);

}  // namespace
