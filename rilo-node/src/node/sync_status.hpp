// What the node knows about catching up with its peers: the best height each connected peer
// has shown (its greeting, then the blocks it sent), and the blocks stored from peers over the
// last SYNC_RATE_WINDOW. Locks itself; safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace rilo::node {

inline constexpr std::chrono::seconds SYNC_RATE_WINDOW{10};
inline constexpr std::chrono::seconds SYNC_LINE_INTERVAL{5};

class SyncStatus {
 public:
  using Clock = std::chrono::steady_clock;

  // Raises what `peer` is known to hold to `height` (a lower height changes nothing).
  void peer_height(const std::string& peer, std::uint64_t height);
  // Forgets a peer that disconnected.
  void peer_gone(const std::string& peer);
  // Counts `count` blocks stored from peers at `now`.
  void blocks_stored(std::uint64_t count, Clock::time_point now);

  // The highest height any connected peer has shown; 0 without peers.
  std::uint64_t best_peer_height() const;
  // Blocks stored over the window ending at `now`, divided by the window's 10 seconds, in
  // tenths (a count of 25 means 2.5 blocks per second).
  std::uint64_t blocks_per_second_tenths(Clock::time_point now);
  // True at most once per SYNC_LINE_INTERVAL: whether a progress line may be written now.
  bool progress_line_due(Clock::time_point now);

 private:
  void drop_old(Clock::time_point now);

  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t> peer_heights_;
  std::deque<std::pair<Clock::time_point, std::uint64_t>> stored_;
  std::optional<Clock::time_point> last_line_;
};

// "2.5" for 25 tenths: the whole part, a point and one digit.
std::string format_tenths(std::uint64_t tenths);

}  // namespace rilo::node
