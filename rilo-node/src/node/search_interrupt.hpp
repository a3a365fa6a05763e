// SearchInterrupt: tells a running proof-of-work search that its candidate has gone out of
// date. Acceptance raises it when the tip moves; admission marks the mempool changed, which
// stops the search once it has run longer than the pace. Thread-safe: raised from the node's
// tasks, polled by the search on the blocking pool.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace rilo::node {

class SearchInterrupt {
 public:
  using Clock = std::chrono::steady_clock;

  // A new search starts: not stopped, mempool unchanged, and mempool changes count from
  // `mempool_deadline` on (a change before it is remembered until then).
  void begin(Clock::time_point mempool_deadline) {
    deadline_ticks_.store(mempool_deadline.time_since_epoch().count());
    mempool_changed_.store(false);
    stop_.store(false);
  }

  // The tip moved: the search stops at once.
  void tip_changed() { stop_.store(true); }
  // A transaction was admitted: the search stops once its mempool deadline has passed.
  void mempool_changed() {
    mempool_changed_.store(true);
    (void)poll();
  }

  // Whether the search should stop now; raises the flag when the mempool rule says so.
  bool poll() {
    if (mempool_changed_.load() &&
        Clock::now().time_since_epoch().count() >= deadline_ticks_.load())
      stop_.store(true);
    return stop_.load();
  }

  // The flag the nonce search reads between its batches.
  const std::atomic<bool>* flag() const { return &stop_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> mempool_changed_{false};
  std::atomic<Clock::rep> deadline_ticks_{Clock::time_point::max().time_since_epoch().count()};
};

}  // namespace rilo::node
