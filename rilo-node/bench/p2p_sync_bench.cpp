// Synchronising a chain between two nodes over loopback: a fresh node pulls 1,000 blocks of
// 20 transfers each from a peer (GetBlocks / Blocks exchanges, every block applied with its
// signatures checked and stored). Reported: blocks and transactions per second, and beside
// them the time that verifying the same 20,000 signatures takes on its own, one after another.
// The same again with the fresh node's parallel verification off (signatures checked one by
// one under the chain lock), the baseline.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "funded_ledger.hpp"
#include "node/miner.hpp"
#include "node/node.hpp"
#include "p2p/bootnodes.hpp"
#include "p2p/listener.hpp"
#include "p2p/node_peer.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task.hpp"

namespace {

using namespace rilo;
namespace asio = boost::asio;
using asio::ip::tcp;

constexpr std::uint64_t CHAIN_ID = bench::LEDGER_CHAIN_ID;
constexpr std::uint64_t BLOCKS = 1000;
constexpr std::size_t TXS_PER_BLOCK = 20;

std::filesystem::path fresh_dir() {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("rilo-p2p-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  return dir;
}

struct BenchNode {
  explicit BenchNode(bool with_genesis) : dir(fresh_dir()) {
    instance = node::Node::create({dir.string(), CHAIN_ID, wire::to_hex(Bytes(32, 0x42)),
                                   std::nullopt, with_genesis, false})
                   .value();
    rt.start();
  }
  ~BenchNode() {
    rt.stop();
    instance.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::uint64_t height() {
    const auto tip = runtime::block_on(rt.executor(), instance->chain_tip());
    return tip.has_any_blocks ? tip.height : 0;
  }

  std::filesystem::path dir;
  std::shared_ptr<node::Node> instance;
  runtime::Runtime rt{2};
};

// The source node, with its chain built once for the whole run; every transaction is kept for
// the verification baseline.
struct Source {
  Source()
      : node(true),
        acceptor(node.rt.io_context(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    const auto recipient = crypto::generate_keypair_from_seed({}).value().address;
    auto state = runtime::block_on(node.rt.executor(), node.instance->committed_state());
    // Timestamps far apart and in the past keep the difficulty at its floor.
    const std::uint64_t start = node::unix_time_now() - 1000 * (BLOCKS + 20);
    std::uint64_t nonce = 0;
    for (std::uint64_t i = 0; i < BLOCKS; ++i) {
      std::vector<wire::SignedTransaction> block_txs;
      for (std::size_t t = 0; t < TXS_PER_BLOCK; ++t)
        block_txs.push_back(bench::signed_transfer(node.instance->node_key(), nonce++, recipient));
      txs.insert(txs.end(), block_txs.begin(), block_txs.end());
      auto candidate = state
                           .build_candidate_block(node.instance->miner_address(),
                                                  std::move(block_txs), start + 1000 * i)
                           .value();
      node::seal_block(candidate.block);
      (void)runtime::block_on(node.rt.executor(), node.instance->accept_block(candidate.block));
      state = runtime::block_on(node.rt.executor(), node.instance->committed_state());
    }
    asio::co_spawn(node.rt.executor(),
                   p2p::run_p2p_listener(acceptor, p2p::node_peer(node.instance)), asio::detached);
  }
  std::string address() const {
    return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
  }

  BenchNode node;
  tcp::acceptor acceptor;
  std::vector<wire::SignedTransaction> txs;
};

Source& source() {
  static Source s;
  return s;
}

void sync_chain(benchmark::State& st, bool parallel_verification) {
  auto& src = source();
  double seconds = 0;
  for (auto _ : st) {
    BenchNode fresh(false);
    fresh.instance->set_parallel_verification(parallel_verification);
    std::atomic<bool> dialling{true};
    p2p::BootnodeOptions options;
    options.keep_dialling = [&] { return dialling.load(); };
    const auto begin = std::chrono::steady_clock::now();
    p2p::run_bootnode_connector(fresh.rt.executor(), {src.address()},
                                p2p::node_peer(fresh.instance), options);
    while (fresh.height() < BLOCKS) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto end = std::chrono::steady_clock::now();
    seconds = std::chrono::duration<double>(end - begin).count();
    st.SetIterationTime(seconds);
    dialling = false;
  }
  st.counters["blocks_per_s"] = benchmark::Counter(BLOCKS / seconds);
  st.counters["txs_per_s"] = benchmark::Counter(BLOCKS * TXS_PER_BLOCK / seconds);

  // Baseline: the same signatures verified one after another, nothing else.
  const auto begin = std::chrono::steady_clock::now();
  std::size_t valid = 0;
  for (const auto& tx : src.txs) {
    const auto preimage = wire::signing_preimage(tx).value();
    valid += crypto::verify_signature(preimage, wire::decode_hex(tx.signature_hex).value(),
                                      wire::decode_hex(tx.public_key_hex).value())
                 ? 1
                 : 0;
  }
  const double verify =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  benchmark::DoNotOptimize(valid);
  st.counters["sig_verify_s"] = benchmark::Counter(verify);
  st.counters["sig_verify_share"] = benchmark::Counter(verify / seconds);
}

void BM_SyncChainOverLoopback(benchmark::State& st) {
  sync_chain(st, true);
}
void BM_SyncChainOverLoopbackSerialVerify(benchmark::State& st) {
  sync_chain(st, false);
}
BENCHMARK(BM_SyncChainOverLoopback)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SyncChainOverLoopbackSerialVerify)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
