// Metrics: the node's counters, gauges and histograms, written in the Prometheus text
// exposition format. One process-wide set (metrics()), recorded into from the node, the miner,
// the peer connections and the RPC layer; every recording call is thread-safe and cheap
// (an atomic add, or a short per-histogram lock).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace prometheus {
class Histogram;
}

namespace rilo::node {

// Where a block offered for acceptance came from.
enum class BlockSource { Miner, Peer, Rpc };
// What acceptance did with it: stored, refused (invalid or failed to store), or ignored (at or
// below the tip).
enum class BlockOutcome { Accepted, Refused, Ignored };

// The figures read from the node's state when the metrics are written.
struct StateGauges {
  std::uint64_t height = 0;
  std::uint64_t difficulty = 0;
  double total_work = 0;  // cumulative work (a u128; the format carries doubles)
  std::uint64_t mempool_count = 0;
  std::uint64_t mempool_bytes = 0;  // compact JSON bytes of the pending transactions
  std::uint64_t peers = 0;
  std::uint64_t best_peer_height = 0;  // the highest height connected peers have shown
};

// A handle to one latency histogram (seconds); a default-constructed handle records nothing.
class LatencyHistogram {
 public:
  LatencyHistogram() = default;
  explicit LatencyHistogram(prometheus::Histogram* histogram) : histogram_(histogram) {}
  void record(double seconds) const;

 private:
  prometheus::Histogram* histogram_ = nullptr;
};

// Records the time from `start` (default: construction) to destruction into `histogram`.
class ScopedTimer {
 public:
  explicit ScopedTimer(LatencyHistogram histogram, std::chrono::steady_clock::time_point start =
                                                       std::chrono::steady_clock::now())
      : histogram_(histogram), start_(start) {}
  ~ScopedTimer();
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  LatencyHistogram histogram_;
  std::chrono::steady_clock::time_point start_;
};

class Metrics {
 public:
  Metrics();
  ~Metrics();
  Metrics(const Metrics&) = delete;
  Metrics& operator=(const Metrics&) = delete;

  void record_block(BlockSource source, BlockOutcome outcome);
  void record_tx(bool admitted);
  void record_peer_frame(bool inbound);
  // The histogram of synced store writes.
  LatencyHistogram store_writes();
  void record_miner_attempts(std::uint64_t nonces);

  // The latency histogram of RPC method `name`, made on first use; its count is the number of
  // requests. Callers look each name up once and keep the handle (the set of names is fixed).
  LatencyHistogram rpc_method(std::string_view name);

  // Every metric in the text exposition format, version 0.0.4, with `gauges` as the state.
  std::string render(const StateGauges& gauges);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide metrics.
Metrics& metrics();

// Content-Type of the exposition text.
inline constexpr std::string_view METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace rilo::node
