// A reorganisation on a ledger of 100,000 accounts: the main chain's last d blocks (10
// transfers each) taken off with their undo records and a branch of d + 1 blocks applied, in
// one synced batch, for d = 10 and 100; beside it, applying d blocks on the tip the plain way
// (one synced batch and snapshot each) and as one synced run, the cost a reorganisation is
// meant to stay close to. A replay from genesis would instead cost a pass over the whole chain.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "node/miner.hpp"
#include "node/store.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace {

using namespace rilo;

constexpr std::uint64_t CHAIN_ID = 7;
constexpr std::size_t ACCOUNTS = 100'000;
constexpr std::size_t TXS_PER_BLOCK = 10;
constexpr std::uint64_t T0 = 1'700'000'000;
constexpr std::uint64_t SPACING = 20;  // the target block time: the difficulty stays put

const crypto::KeyPair& payer() {
  static const crypto::KeyPair key = [] {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x42);
    return crypto::generate_keypair_from_seed(seed).value();
  }();
  return key;
}

// Valid addresses (transfers must name one), made once.
const std::string& account_name(std::size_t i) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    out.reserve(ACCOUNTS);
    for (std::size_t k = 0; k < ACCOUNTS; ++k) {
      Hash32 hash{};
      std::memcpy(hash.data(), &k, sizeof k);
      out.push_back(crypto::hash32_to_address(hash).value());
    }
    return out;
  }();
  return names[i];
}

// The ledger at the fork: many accounts, the payer funded, a tip standing in for the chain.
state::ChainState fork_state() {
  state::ChainState s(CHAIN_ID);
  for (std::size_t i = 0; i < ACCOUNTS; ++i) s.accounts[account_name(i)] = {1'000'000, 0};
  s.accounts[payer().address] = {u128{1} << 100, 0};
  s.tip_hash = std::string(64, 'a');
  s.height = 0;
  s.recent_timestamps = {T0};
  return s;
}

wire::SignedTransaction transfer(std::uint64_t nonce, const std::string& to) {
  wire::SignedTransaction tx;
  tx.chain_id = CHAIN_ID;
  tx.nonce = nonce;
  tx.payload = wire::Transfer{payer().address, to, "1", "100000000"};
  tx.public_key_hex = wire::to_hex(payer().public_key);
  auto preimage = wire::signing_preimage(tx).value();
  tx.signature_hex = wire::to_hex(crypto::sign_message(preimage, payer().secret_key).value());
  return tx;
}

// n blocks on `base`, paying accounts picked by `salt`; sealed.
std::vector<state::Block> blocks_on(state::ChainState base, std::size_t n, std::size_t salt) {
  std::vector<state::Block> out;
  for (std::size_t b = 0; b < n; ++b) {
    std::vector<wire::SignedTransaction> txs;
    for (std::size_t t = 0; t < TXS_PER_BLOCK; ++t) {
      const std::size_t k = (salt * 7919 + b * TXS_PER_BLOCK + t) % ACCOUNTS;
      txs.push_back(transfer(base.get_nonce(payer().address) + t, account_name(k)));
    }
    auto candidate = base.build_candidate_block(payer().address, std::move(txs),
                                                T0 + SPACING * (base.height + 1))
                         .value();
    node::seal_block(candidate.block);
    if (!base.apply_block(candidate.block).ok()) throw std::runtime_error("block does not apply");
    out.push_back(std::move(candidate.block));
  }
  return out;
}

struct BenchStore {
  explicit BenchStore(const state::ChainState& start) {
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("rilo-reorg-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    {
      auto kv = node::KvStore::open(dir.string()).value();
      if (!kv.write_synced({{std::string(node::STATE_KEY), state::to_json(start)}}).ok())
        throw std::runtime_error("cannot write the snapshot");
    }
    chain.emplace(node::PersistentChain::open(dir.string(), CHAIN_ID, std::nullopt).value());
  }
  ~BenchStore() {
    chain.reset();
    std::filesystem::remove_all(dir);
  }
  void switch_to(std::span<const state::Block> blocks) {
    auto switched = chain->switch_chain(1, blocks, false, nullptr, nullptr, nullptr);
    if (!switched.ok()) throw std::runtime_error(switched.error());
  }

  std::filesystem::path dir;
  std::optional<node::PersistentChain> chain;
};

void BM_Reorganise(benchmark::State& bench) {
  const auto depth = static_cast<std::size_t>(bench.range(0));
  const state::ChainState fork = fork_state();
  const auto main_chain = blocks_on(fork, depth, 1);
  const auto heavier = blocks_on(fork, depth + 1, 2);
  BenchStore store(fork);
  store.switch_to(main_chain);
  bool on_main = true;
  for (auto _ : bench) {
    // Back and forth: each way takes off one chain and applies the other.
    store.switch_to(on_main ? std::span(heavier) : std::span(main_chain));
    on_main = !on_main;
  }
  bench.counters["blocks_off"] = static_cast<double>(depth);
}
BENCHMARK(BM_Reorganise)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Applies `count` blocks on the fork with `apply` each round, taken off again untimed.
template <typename Apply>
void apply_rounds(benchmark::State& bench, Apply apply) {
  const auto count = static_cast<std::size_t>(bench.range(0));
  const state::ChainState fork = fork_state();
  const auto blocks = blocks_on(fork, count, 1);
  BenchStore store(fork);
  for (auto _ : bench) {
    apply(store, blocks);
    bench.PauseTiming();
    store.switch_to({});  // back to the fork for the next round
    bench.ResumeTiming();
  }
}

// One synced batch and snapshot per block, as blocks arriving one by one are stored.
void BM_ApplyBlocks(benchmark::State& bench) {
  apply_rounds(bench, [](BenchStore& store, const std::vector<state::Block>& blocks) {
    for (const auto& block : blocks) {
      auto saved = store.chain->apply_and_save_block(block, nullptr);
      if (!saved.ok()) throw std::runtime_error(saved.error());
    }
  });
}
BENCHMARK(BM_ApplyBlocks)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The same blocks as one synced run (as a "Blocks" answer is stored): one snapshot in all.
void BM_ApplyBlocksAsOneRun(benchmark::State& bench) {
  apply_rounds(bench, [](BenchStore& store, const std::vector<state::Block>& blocks) {
    store.switch_to(blocks);
  });
}
BENCHMARK(BM_ApplyBlocksAsOneRun)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
