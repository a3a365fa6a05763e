// Accepting blocks of 1,000 transfers (1,000 senders, one transfer each per block) on ledgers
// of 1,000 and 100,000 accounts: signatures checked one by one by apply_tx under the chain lock
// (serial, the baseline) against checked on the verifier's workers before the lock
// (parallel). Each case starts from a fresh node on a copy of the same stored ledger, so every
// signature is new to its cache; each iteration stores the next block. Beside it, the
// verification step alone: the 1,000 signatures of one block checked one after another, as
// apply_tx does, against spread over the verifier's workers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "funded_ledger.hpp"
#include "node/miner.hpp"
#include "node/parallel_verifier.hpp"
#include "rilo/state/candidate.hpp"

namespace {

using namespace rilo;

constexpr std::size_t TXS_PER_BLOCK = 1000;
constexpr std::size_t BLOCKS = 5;

// The ledger and the blocks on it, built once per ledger size.
struct Fixture {
  explicit Fixture(std::size_t accounts) : ledger(TXS_PER_BLOCK, accounts) {
    std::vector<std::vector<wire::SignedTransaction>> txs(BLOCKS);
    for (auto& block_txs : txs) block_txs.resize(TXS_PER_BLOCK);
    bench::for_each_parallel(BLOCKS * TXS_PER_BLOCK, [&](std::size_t i) {
      const std::size_t block = i / TXS_PER_BLOCK, sender = i % TXS_PER_BLOCK;
      // Recipients already in the ledger, so its size stays as chosen.
      const std::size_t fillers = ledger.state.accounts.size() - TXS_PER_BLOCK - 1;
      const std::string to = fillers > 0 ? bench::filler_address(i % fillers)
                                         : ledger.keys[(sender + 1) % TXS_PER_BLOCK].address;
      txs[block][sender] = bench::signed_transfer(ledger.keys[sender], block, to);
    });
    state::ChainState state = ledger.state;
    const std::uint64_t start = node::unix_time_now();
    for (std::size_t b = 0; b < BLOCKS; ++b) {
      auto candidate =
          state.build_candidate_block(ledger.miner, std::move(txs[b]), start + 100 * (b + 1))
              .value();
      if (candidate.block.txs.size() != TXS_PER_BLOCK)
        throw std::runtime_error("a bench transfer does not apply");
      node::seal_block(candidate.block);
      if (!state.apply_block(candidate.block).ok()) throw std::runtime_error("bench block refused");
      blocks.push_back(std::move(candidate.block));
    }
  }

  bench::FundedLedger ledger;
  std::vector<state::Block> blocks;
};

Fixture& fixture(std::size_t accounts) {
  static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
  auto& slot = fixtures[accounts];
  if (!slot) slot = std::make_unique<Fixture>(accounts);
  return *slot;
}

void BM_AcceptBlock(benchmark::State& st) {
  const auto accounts = static_cast<std::size_t>(st.range(0));
  const bool parallel = st.range(1) != 0;
  Fixture& f = fixture(accounts);
  bench::LedgerNode node(f.ledger, 0);
  node.instance->set_parallel_verification(parallel);
  std::size_t next = 0;
  for (auto _ : st) {
    if (next == f.blocks.size()) {
      st.SkipWithError("out of blocks");
      break;
    }
    const auto begin = std::chrono::steady_clock::now();
    auto outcome =
        runtime::block_on(node.rt.executor(), node.instance->accept_block(f.blocks[next++]));
    st.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    if (!node::stored(outcome)) st.SkipWithError("block not stored");
  }
  st.counters["txs_per_s"] = benchmark::Counter(
      static_cast<double>(st.iterations() * TXS_PER_BLOCK), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AcceptBlock)
    ->ArgNames({"accounts", "parallel"})
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Iterations(BLOCKS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_VerifyBlockSignatures(benchmark::State& st) {
  const bool parallel = st.range(0) != 0;
  const state::Block& block = fixture(1000).blocks.front();
  node::ParallelVerifier verifier;
  runtime::Runtime rt{1};
  rt.start();
  for (auto _ : st) {
    node::SignatureCache cache;  // fresh: every signature is verified
    if (parallel) {
      runtime::block_on(rt.executor(), verifier.preverify(std::span(&block, 1), cache));
    } else {
      for (const auto& tx : block.txs) {
        const auto claim = node::signature_claim(tx).value();
        benchmark::DoNotOptimize(cache.verify(claim.message, claim.signature, claim.public_key));
      }
    }
    if (cache.size() != TXS_PER_BLOCK) st.SkipWithError("a signature did not verify");
  }
  st.counters["sigs_per_s"] = benchmark::Counter(
      static_cast<double>(st.iterations() * TXS_PER_BLOCK), benchmark::Counter::kIsRate);
  rt.stop();
}
BENCHMARK(BM_VerifyBlockSignatures)
    ->ArgName("parallel")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
