/*
 * Keeps the node's counters, gauges and histograms in one Prometheus registry and writes them out
 * as text. Counters and histograms are updated as events happen, through references and pointers
 * taken when each series is created, so recording a block, a transaction or a frame needs no label
 * lookup. The gauges mirror state held elsewhere and are set only in render, just before the
 * registry is collected. The RPC histograms are not created up front: each is added the first time
 * its method name is asked for.
 */
#include "node/metrics.hpp"

#include <prometheus/counter.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <array>
#include <map>
#include <mutex>
#include <sstream>

namespace rilo::node {

namespace {

using prometheus::Counter;
using prometheus::Family;
using prometheus::Gauge;
using prometheus::Histogram;

// RPC answers take from tens of microseconds (a lookup) to seconds (a large template).
const Histogram::BucketBoundaries RPC_BUCKETS = {
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};
// A synced write is bounded by the disk's flush time.
const Histogram::BucketBoundaries STORE_BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                   0.05,   0.1,   0.25,   0.5,   1,    2.5};

// Indexed by the numeric value of BlockSource, as the next array is by BlockOutcome, so the order
// must follow the enumerators; a new enumerator needs an entry here and a larger block_counters.
constexpr std::array<const char*, 3> SOURCE_NAMES = {"miner", "peer", "rpc"};
constexpr std::array<const char*, 3> OUTCOME_NAMES = {"accepted", "refused", "ignored"};

// Registers a gauge without labels. The registry owns the family and the family owns the gauge, so
// the reference holds for as long as the registry lives.
Gauge& gauge(prometheus::Registry& registry, const std::string& name, const std::string& help) {
  return prometheus::BuildGauge().Name(name).Help(help).Register(registry).Add({});
}

}  // namespace

struct Metrics::Impl {
  // Must stay the first member: members are initialised in declaration order and those below
  // register themselves in it. It is also destroyed last, after everything that refers into it.
  prometheus::Registry registry;

  Gauge& height = gauge(registry, "rilo_height", "Height of the committed tip.");
  Gauge& difficulty = gauge(registry, "rilo_difficulty", "Difficulty of the next block.");
  Gauge& total_work = gauge(registry, "rilo_total_work", "Cumulative work of the committed chain.");
  Gauge& mempool_count =
      gauge(registry, "rilo_mempool_transactions", "Pending transactions in the mempool.");
  Gauge& mempool_bytes = gauge(registry, "rilo_mempool_bytes",
                               "Compact JSON bytes of the pending transactions in the mempool.");
  Gauge& peers = gauge(registry, "rilo_peers", "Connected peers, inbound and outbound.");
  Gauge& best_peer_height =
      gauge(registry, "rilo_best_peer_height", "Highest height the connected peers have shown.");
  Gauge& syncing =
      gauge(registry, "rilo_syncing", "1 while a peer has shown a height above ours, else 0.");

  Family<Counter>& blocks = prometheus::BuildCounter()
                                .Name("rilo_blocks_total")
                                .Help("Blocks offered for acceptance, by source and outcome.")
                                .Register(registry);
  std::array<std::array<Counter*, 3>, 3> block_counters{};

  Family<Counter>& txs = prometheus::BuildCounter()
                             .Name("rilo_transactions_total")
                             .Help("Transactions offered to the mempool, by outcome.")
                             .Register(registry);
  Counter& tx_admitted = txs.Add({{"outcome", "admitted"}});
  Counter& tx_refused = txs.Add({{"outcome", "refused"}});

  Family<Counter>& frames = prometheus::BuildCounter()
                                .Name("rilo_peer_frames_total")
                                .Help("Peer protocol frames read and written, by direction.")
                                .Register(registry);
  Counter& frames_in = frames.Add({{"direction", "in"}});
  Counter& frames_out = frames.Add({{"direction", "out"}});

  Counter& miner_nonces = prometheus::BuildCounter()
                              .Name("rilo_miner_nonces_total")
                              .Help("Nonces the miner has tried.")
                              .Register(registry)
                              .Add({});

  Histogram& store_writes = prometheus::BuildHistogram()
                                .Name("rilo_store_write_seconds")
                                .Help("Time of one synced write of the chain store.")
                                .Register(registry)
                                .Add({}, STORE_BUCKETS);

  Family<Histogram>& rpc = prometheus::BuildHistogram()
                               .Name("rilo_rpc_request_seconds")
                               .Help("Time to answer one JSON-RPC request, by method.")
                               .Register(registry);
  // Guards rpc_methods; recording through a handle already given out does not take it.
  std::mutex rpc_mutex;
  // The transparent comparator lets find take a string_view without building a string. The
  // histograms belong to the rpc family, not to this map.
  std::map<std::string, Histogram*, std::less<>> rpc_methods;

  Impl() {
    // Creating every source and outcome pair here exports each as 0 before its first event and
    // leaves no null pointer in the table for record_block to follow.
    for (std::size_t s = 0; s < SOURCE_NAMES.size(); ++s) {
      for (std::size_t o = 0; o < OUTCOME_NAMES.size(); ++o) {
        block_counters[s][o] =
            &blocks.Add({{"source", SOURCE_NAMES[s]}, {"outcome", OUTCOME_NAMES[o]}});
      }
    }
  }
};

// Recording in the destructor also times scopes left by an early return or an exception.
ScopedTimer::~ScopedTimer() {
  histogram_.record(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
}

void LatencyHistogram::record(double seconds) const {
  if (histogram_) histogram_->Observe(seconds);
}

Metrics::Metrics() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
Metrics::~Metrics() = default;

void Metrics::record_block(BlockSource source, BlockOutcome outcome) {
  // Peer (1) with Refused (1) picks block_counters[1][1], the series with source "peer" and
  // outcome "refused".
  impl_->block_counters[static_cast<std::size_t>(source)][static_cast<std::size_t>(outcome)]
      ->Increment();
}

void Metrics::record_tx(bool admitted) {
  (admitted ? impl_->tx_admitted : impl_->tx_refused).Increment();
}

void Metrics::record_peer_frame(bool inbound) {
  (inbound ? impl_->frames_in : impl_->frames_out).Increment();
}

LatencyHistogram Metrics::store_writes() {
  // The handle is a raw pointer into Impl, so it must not be used after this Metrics is gone.
  return LatencyHistogram(&impl_->store_writes);
}

void Metrics::record_miner_attempts(std::uint64_t nonces) {
  impl_->miner_nonces.Increment(static_cast<double>(nonces));
}

LatencyHistogram Metrics::rpc_method(std::string_view name) {
  // Held over both lookup and insertion, so two threads asking for a new name together get the
  // same histogram.
  std::lock_guard lock(impl_->rpc_mutex);
  auto it = impl_->rpc_methods.find(name);
  if (it == impl_->rpc_methods.end()) {
    Histogram* histogram = &impl_->rpc.Add({{"method", std::string(name)}}, RPC_BUCKETS);
    it = impl_->rpc_methods.emplace(std::string(name), histogram).first;
  }
  return LatencyHistogram(it->second);
}

std::string Metrics::render(const StateGauges& gauges) {
  impl_->height.Set(static_cast<double>(gauges.height));
  impl_->difficulty.Set(static_cast<double>(gauges.difficulty));
  impl_->total_work.Set(gauges.total_work);
  impl_->mempool_count.Set(static_cast<double>(gauges.mempool_count));
  impl_->mempool_bytes.Set(static_cast<double>(gauges.mempool_bytes));
  impl_->peers.Set(static_cast<double>(gauges.peers));
  impl_->best_peer_height.Set(static_cast<double>(gauges.best_peer_height));
  // Strictly above: with our height at 100, a best peer height of 101 gives 1, while 100, or 0
  // when none is known, gives 0.
  impl_->syncing.Set(gauges.best_peer_height > gauges.height ? 1 : 0);
  std::ostringstream out;
  prometheus::TextSerializer().Serialize(out, impl_->registry.Collect());
  return out.str();
}

Metrics& metrics() {
  // Built on the first call; the language makes that initialisation happen once even when threads
  // race to it.
  static Metrics instance;
  return instance;
}

}  // namespace rilo::node
