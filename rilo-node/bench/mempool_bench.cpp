// Admission into a full mempool: submit_tx with 100, 1,000 and 5,000 pending transactions,
// with the trial view (each admission applies only the new transaction) and without it (each
// admission replays and re-verifies every pending transaction, the baseline).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "node/shared.hpp"
#include "rilo/crypto/keys.hpp"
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
    shared = node::NodeShared::create(dir.string(), CHAIN_ID, seed_hex(), {}, true, false).value();
    rt.start();
  }
  ~BenchNode() {
    rt.stop();
    shared.reset();
    std::filesystem::remove_all(dir);
  }
  bool submit(const wire::SignedTransaction& tx) {
    return runtime::block_on(rt.executor(), shared->submit_tx(tx, false)).ok();
  }
  void set_trial_view(bool enabled) {
    runtime::block_on(rt.executor(), [](node::NodeShared& s, bool on) -> boost::asio::awaitable<void> {
      auto pool = co_await s.mempool.lock();
      pool->set_trial_view_enabled(on);
    }(*shared, enabled));
  }

  std::filesystem::path dir;
  std::shared_ptr<node::NodeShared> shared;
  runtime::Runtime rt{1};
};

void BM_SubmitTx(benchmark::State& state) {
  const auto pending = static_cast<std::size_t>(state.range(0));
  const bool trial_view = state.range(1) != 0;
  const auto& txs = transfers();
  BenchNode node;
  for (std::size_t i = 0; i < pending; ++i) {
    if (!node.submit(txs[i])) state.SkipWithError("filling the mempool failed");
  }
  node.set_trial_view(trial_view);
  std::size_t next = pending;
  for (auto _ : state) {
    if (next == txs.size()) {
      state.SkipWithError("out of signed transactions");
      break;
    }
    if (!node.submit(txs[next++])) state.SkipWithError("admission refused");
  }
  state.counters["admissions_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void admission_cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pending", "trial_view"});
  b->Unit(benchmark::kMillisecond);
  b->UseRealTime();
}

BENCHMARK(BM_SubmitTx)->Apply(admission_cases)->Args({100, 1})->Args({1000, 1})->Args({5000, 1})->Iterations(MAX_MEASURED);
BENCHMARK(BM_SubmitTx)->Apply(admission_cases)->Args({100, 0})->Iterations(50);
BENCHMARK(BM_SubmitTx)->Apply(admission_cases)->Args({1000, 0})->Iterations(10);
BENCHMARK(BM_SubmitTx)->Apply(admission_cases)->Args({5000, 0})->Iterations(3);

}  // namespace
