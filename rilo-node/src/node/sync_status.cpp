/*
 * Tracks how far peers are ahead and how fast blocks arrive, from heights per peer and a queue of
 * timed block counts. The public methods hold the mutex for their whole run, and the time is
 * passed in by the caller. The queue is trimmed both when blocks are added and when the rate is
 * read, so it does not keep old entries while syncing.
 */
#include "node/sync_status.hpp"

#include <algorithm>

namespace rilo::node {

void SyncStatus::peer_height(const std::string& peer, std::uint64_t height) {
  std::lock_guard lock(mutex_);
  // A peer not seen before starts at 0, so its first height is taken as it is.
  auto& known = peer_heights_[peer];
  known = std::max(known, height);
}

void SyncStatus::peer_gone(const std::string& peer) {
  std::lock_guard lock(mutex_);
  peer_heights_.erase(peer);
}

void SyncStatus::blocks_stored(std::uint64_t count, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  drop_old(now);
  stored_.emplace_back(now, count);
}

std::uint64_t SyncStatus::best_peer_height() const {
  std::lock_guard lock(mutex_);
  std::uint64_t best = 0;
  for (const auto& [peer, height] : peer_heights_) best = std::max(best, height);
  return best;
}

std::uint64_t SyncStatus::blocks_per_second_tenths(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  drop_old(now);
  std::uint64_t total = 0;
  for (const auto& entry : stored_) total += entry.second;
  // A count over 10 seconds is the rate in tenths of a block per second.
  static_assert(SYNC_RATE_WINDOW == std::chrono::seconds(10));
  return total;
}

bool SyncStatus::progress_line_due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (last_line_ && now - *last_line_ < SYNC_LINE_INTERVAL) return false;
  last_line_ = now;
  return true;
}

// Called with mutex_ already held; locking it again here would deadlock. Entries are dropped from
// the front, which relies on them being added in time order.
void SyncStatus::drop_old(Clock::time_point now) {
  while (!stored_.empty() && now - stored_.front().first > SYNC_RATE_WINDOW) stored_.pop_front();
}

std::string format_tenths(std::uint64_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace rilo::node
