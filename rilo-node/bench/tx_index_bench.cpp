// The first lookups after a restart over a stored chain of 2,000 blocks (2 transfers each):
// the index the node kept in memory had to be rebuilt first from every stored block (read,
// parsed, every transaction hashed), while the store's own index entries answer at once.
// Each iteration reopens the store untimed and times the first lookup of a transaction in
// block 10 (near the bottom, so a scan from the tip would meet it last) and, for the store
// index, of an address's history. Beside them, what the index costs a block on the write
// path: the entry keys of a block of 1,000 transfers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "funded_ledger.hpp"
#include "node/chain_indexes.hpp"
#include "node/miner.hpp"
#include "node/stored_indexes.hpp"
#include "node/tx_direction.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/state/network.hpp"

namespace {

using namespace rilo;

constexpr std::uint64_t BLOCKS = 2'000;
constexpr std::size_t TXS_PER_BLOCK = 2;
constexpr std::size_t SENDERS = 4;
constexpr std::uint64_t SPACING = 20;  // the target block time: the difficulty stays put
constexpr std::uint64_t TARGET_HEIGHT = 10;

// The ledger with the stored chain on it, built once, and the transaction looked up.
struct StoredChain {
  StoredChain() : ledger(SENDERS, SENDERS + 1) {
    std::vector<wire::SignedTransaction> txs(BLOCKS * TXS_PER_BLOCK);
    bench::for_each_parallel(txs.size(), [&](std::size_t i) {
      txs[i] = bench::signed_transfer(ledger.keys[i % SENDERS], i / SENDERS,
                                      bench::filler_address(i % 3));
    });
    state::ChainState s = ledger.state;
    std::vector<state::Block> blocks;
    for (std::uint64_t b = 0; b < BLOCKS; ++b) {
      std::vector<wire::SignedTransaction> mine(txs.begin() + b * TXS_PER_BLOCK,
                                                txs.begin() + (b + 1) * TXS_PER_BLOCK);
      auto candidate = s.build_candidate_block(ledger.miner, std::move(mine),
                                               state::GENESIS_TIMESTAMP + SPACING * (b + 1));
      if (!candidate.ok()) throw std::runtime_error("no candidate block");
      node::seal_block(candidate->block);
      if (!s.apply_block(candidate->block).ok()) throw std::runtime_error("block does not apply");
      blocks.push_back(std::move(candidate->block));
    }
    target = wire::tx_hash(blocks[TARGET_HEIGHT - 1].txs[0]).value();
    auto chain = open();
    if (!chain.switch_chain(1, blocks, false, nullptr, nullptr, nullptr).ok())
      throw std::runtime_error("the chain cannot be stored");
  }

  node::PersistentChain open() const {
    return node::PersistentChain::open(ledger.dir.string(), bench::LEDGER_CHAIN_ID, std::nullopt)
        .value();
  }

  bench::FundedLedger ledger;
  Hash32 target{};
};

const StoredChain& stored_chain() {
  static const StoredChain chain;
  return chain;
}

struct HashOfHash {
  std::size_t operator()(const Hash32& h) const {
    std::size_t out = 0;
    std::memcpy(&out, h.data(), sizeof out);
    return out;
  }
};

// What the node did before its first lookup once it kept its index in memory: every stored
// block read and parsed, its transactions hashed, its addresses noted.
std::optional<std::uint64_t> rebuild_then_find(const node::PersistentChain& chain,
                                               const Hash32& hash) {
  std::unordered_map<Hash32, std::uint64_t, HashOfHash> txs;
  std::unordered_map<std::string, std::vector<std::uint64_t>> addresses;
  for (std::uint64_t h = 0; h <= chain.state().height; ++h) {
    auto block = chain.get_block(h);
    if (!block) continue;
    for (const auto& tx : block->txs) {
      if (auto tx_hash = wire::tx_hash(tx); tx_hash.ok()) txs.insert_or_assign(tx_hash.value(), h);
      for (auto& address : node::concerned_addresses(tx)) addresses[address].push_back(h);
    }
  }
  auto it = txs.find(hash);
  if (it == txs.end()) return std::nullopt;
  return chain.get_block(it->second) ? std::optional(it->second) : std::nullopt;
}

// Times `first_lookup` on a freshly reopened store, the reopen and the close left out; it
// returns false when it missed what it looked for.
template <typename Lookup>
void time_after_reopen(benchmark::State& bench, const Lookup& first_lookup) {
  const StoredChain& stored = stored_chain();
  for (auto _ : bench) {
    bench.PauseTiming();
    std::optional<node::PersistentChain> chain = stored.open();
    bench.ResumeTiming();
    if (!first_lookup(*chain)) throw std::runtime_error("the lookup missed");
    bench.PauseTiming();
    chain.reset();
    bench.ResumeTiming();
  }
}

void BM_FirstTxLookupAfterReopen_RebuiltInMemory(benchmark::State& bench) {
  time_after_reopen(bench, [](const node::PersistentChain& chain) {
    return rebuild_then_find(chain, stored_chain().target) == TARGET_HEIGHT;
  });
}
BENCHMARK(BM_FirstTxLookupAfterReopen_RebuiltInMemory)->Unit(benchmark::kMicrosecond);

void BM_FirstTxLookupAfterReopen_StoreIndex(benchmark::State& bench) {
  time_after_reopen(bench, [](const node::PersistentChain& chain) {
    auto found = node::ChainIndexes(chain).find_confirmed(stored_chain().target);
    return found && found->block.header.height == TARGET_HEIGHT;
  });
}
BENCHMARK(BM_FirstTxLookupAfterReopen_StoreIndex)->Unit(benchmark::kMicrosecond);

// An address's newest 30 transactions (a wallet's history page) right after a reopen.
void BM_FirstAddressHistoryAfterReopen_StoreIndex(benchmark::State& bench) {
  const std::string address = stored_chain().ledger.keys[0].address;
  time_after_reopen(bench, [&](const node::PersistentChain& chain) {
    return !node::ChainIndexes(chain).blocks_concerning(address, 30).empty();
  });
}
BENCHMARK(BM_FirstAddressHistoryAfterReopen_StoreIndex)->Unit(benchmark::kMicrosecond);

void BM_IndexKeysOfABlockOf1000Transfers(benchmark::State& bench) {
  const StoredChain& stored = stored_chain();
  state::Block block;
  block.txs.resize(1000);
  bench::for_each_parallel(block.txs.size(), [&](std::size_t i) {
    block.txs[i] =
        bench::signed_transfer(stored.ledger.keys[i % SENDERS], i, bench::filler_address(i));
  });
  for (auto _ : bench) benchmark::DoNotOptimize(node::index_keys_of(block, 1));
}
BENCHMARK(BM_IndexKeysOfABlockOf1000Transfers)->Unit(benchmark::kMicrosecond);

}  // namespace
