// Admission under load: 64 concurrent clients, each with its own funded sender, submit valid
// transfers one after another (as wallets over JSON-RPC would, announced on the gossip
// channel) to a node that already holds 1,000 pending transactions from 50 other senders.
// BM_ConcurrentAdmission calls Node::submit_tx; BM_ConcurrentRpcAdmission hands each client's
// "rilo_submitTx" request body to the HTTP handler instead (JSON parse, envelope, method,
// answer written), everything of the RPC path but the socket and Beast's header parsing.
// Signatures checked one by one by apply_tx under the chain lock (serial, the baseline)
// against checked by each submitting task before any lock (parallel). Each iteration is a
// fresh node on a copy of the same stored ledger; the runtime has one thread per processor.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <chrono>
#include <future>

#include "funded_ledger.hpp"
#include "rilo/wire/transaction_json.hpp"
#include "rpc/http_handler.hpp"
#include "rpc/node_rpc.hpp"
#include "rpc/router.hpp"

namespace {

using namespace rilo;
namespace asio = boost::asio;

constexpr std::size_t CLIENTS = 64;
constexpr std::size_t TXS_PER_CLIENT = 20;
constexpr std::size_t PREFILL_SENDERS = 50;
constexpr std::size_t PREFILL_PER_SENDER = 20;  // 1,000 pending, under the per-sender cap

struct Fixture {
  Fixture() : ledger(PREFILL_SENDERS + CLIENTS, 1000) {
    const std::size_t prefill = PREFILL_SENDERS * PREFILL_PER_SENDER;
    pending.resize(prefill);
    bench::for_each_parallel(prefill, [&](std::size_t i) {
      pending[i] = bench::signed_transfer(ledger.keys[i % PREFILL_SENDERS], i / PREFILL_SENDERS,
                                          ledger.miner);
    });
    clients.assign(CLIENTS, std::vector<wire::SignedTransaction>(TXS_PER_CLIENT));
    bench::for_each_parallel(CLIENTS * TXS_PER_CLIENT, [&](std::size_t i) {
      const std::size_t client = i / TXS_PER_CLIENT, nonce = i % TXS_PER_CLIENT;
      clients[client][nonce] =
          bench::signed_transfer(ledger.keys[PREFILL_SENDERS + client], nonce, ledger.miner);
    });
  }

  bench::FundedLedger ledger;
  std::vector<wire::SignedTransaction> pending;               // admitted before the clock starts
  std::vector<std::vector<wire::SignedTransaction>> clients;  // each in nonce order
};

// CPU seconds the whole process has used so far, every thread counted.
double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Fixture& fixture() {
  static Fixture f;
  return f;
}

asio::awaitable<void> client(node::Node& node, const std::vector<wire::SignedTransaction>& txs,
                             std::atomic<std::size_t>& admitted) {
  for (const auto& tx : txs) {
    if ((co_await node.submit_tx(tx, true)).ok()) ++admitted;
  }
}

// A client of the RPC path: its requests already written, as a wallet's would arrive.
asio::awaitable<void> rpc_client(std::shared_ptr<const rpc::RpcService> service,
                                 const std::vector<rpc::BufferedRequest>& requests,
                                 std::atomic<std::size_t>& admitted) {
  for (const auto& request : requests) {
    auto answer = co_await rpc::answer_request(*service, request);
    if (answer.body().find("\"MEMPOOL_QUEUED\"") != std::string::npos) ++admitted;
  }
}

rpc::BufferedRequest submit_request(const wire::SignedTransaction& tx) {
  rpc::BufferedRequest request;
  request.header.method(rpc::http::verb::post);
  request.header.target("/rpc");
  request.header.version(11);
  request.header.set(rpc::http::field::content_type, "application/json");
  request.body = R"({"jsonrpc":"2.0","id":1,"method":"rilo_submitTx","params":{"tx":)" +
                 wire::to_json(tx) + "}}";
  return request;
}

// Runs one timed admission round per iteration: `spawn_clients(node, admitted, on_done)`
// starts the CLIENTS clients.
template <typename SpawnClients>
void run_admission_rounds(benchmark::State& st, SpawnClients spawn_clients) {
  const bool parallel = st.range(0) != 0;
  Fixture& f = fixture();
  std::size_t total = 0;
  double seconds = 0, cpu_seconds = 0;
  for (auto _ : st) {
    bench::LedgerNode node(f.ledger, 0);
    for (const auto& tx : f.pending) {
      if (!runtime::block_on(node.rt.executor(), node.instance->submit_tx(tx, false)).ok())
        st.SkipWithError("prefill refused");
    }
    node.instance->set_parallel_verification(parallel);

    std::atomic<std::size_t> admitted{0}, finished{0};
    std::promise<void> all_done;
    const auto begin = std::chrono::steady_clock::now();
    const double cpu_begin = process_cpu_seconds();
    spawn_clients(node, admitted, [&](const std::exception_ptr&) {
      if (++finished == CLIENTS) all_done.set_value();
    });
    all_done.get_future().wait();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    st.SetIterationTime(elapsed);
    cpu_seconds += process_cpu_seconds() - cpu_begin;
    if (admitted != CLIENTS * TXS_PER_CLIENT) st.SkipWithError("a client transfer was refused");
    total += admitted;
    seconds += elapsed;
  }
  st.counters["admitted_per_s"] = benchmark::Counter(static_cast<double>(total) / seconds);
  // How many processors the run kept busy: far below the runtime's threads, the admissions
  // wait on each other (the locks) rather than on work.
  st.counters["busy_cpus"] = benchmark::Counter(cpu_seconds / seconds);
  st.counters["cpu_us_per_tx"] = benchmark::Counter(1e6 * cpu_seconds / static_cast<double>(total));
}

// Three timed rounds with signatures checked serially under the lock, then in parallel.
void serial_and_parallel(benchmark::internal::Benchmark* b) {
  b->ArgName("parallel")
      ->Arg(0)
      ->Arg(1)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void BM_ConcurrentAdmission(benchmark::State& st) {
  run_admission_rounds(
      st, [](bench::LedgerNode& node, std::atomic<std::size_t>& admitted, auto on_done) {
        for (const auto& txs : fixture().clients)
          asio::co_spawn(node.rt.executor(), client(*node.instance, txs, admitted), on_done);
      });
}
BENCHMARK(BM_ConcurrentAdmission)->Apply(serial_and_parallel);

void BM_ConcurrentRpcAdmission(benchmark::State& st) {
  static const auto requests = [] {
    std::vector<std::vector<rpc::BufferedRequest>> out;
    for (const auto& txs : fixture().clients) {
      auto& own = out.emplace_back();
      for (const auto& tx : txs) own.push_back(submit_request(tx));
    }
    return out;
  }();
  run_admission_rounds(
      st, [](bench::LedgerNode& node, std::atomic<std::size_t>& admitted, auto on_done) {
        const auto service = rpc::build_router(rpc::node_rpc(node.instance));
        for (const auto& own : requests)
          asio::co_spawn(node.rt.executor(), rpc_client(service, own, admitted), on_done);
      });
}
BENCHMARK(BM_ConcurrentRpcAdmission)->Apply(serial_and_parallel);

}  // namespace
