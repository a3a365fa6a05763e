/*
 * Keeps a score, strikes and a ban end for each key, and links live connections to keys through
 * their gossip origin. Points reach a key directly or through its origin; crossing the ban score
 * returns true, which tells the caller to drop the connection. One mutex guards all the maps, and
 * drop callbacks run outside it.
 */
#include "p2p/misbehaviour.hpp"

#include <utility>

namespace rilo::p2p {

namespace {
// Beyond this many remembered keys, the stale ones are forgotten before a new one is added.
constexpr std::size_t PRUNE_ABOVE = 4096;
}  // namespace

Misbehaviour::Misbehaviour(std::uint32_t ban_score, std::chrono::milliseconds ban_time)
    : ban_score_(ban_score), ban_time_(ban_time) {}

bool Misbehaviour::stale(const Record& record, Clock::time_point now) const {
  // Both conditions are needed: an exempt key has no ban to run out, so its strikes last until a
  // full quiet ban time has passed.
  return now >= record.banned_until && now - record.last_event >= ban_time_;
}

void Misbehaviour::forget_stale(Clock::time_point now) {
  for (auto it = records_.begin(); it != records_.end();) {
    it = stale(it->second, now) ? records_.erase(it) : std::next(it);
  }
}

bool Misbehaviour::penalise(const std::string& key, std::uint32_t points, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Known keys do not grow the map, so the full scan is made only for a new one.
  if (records_.size() >= PRUNE_ABOVE && !records_.contains(key)) forget_stale(now);
  Record& record = records_[key];
  if (stale(record, now)) record = Record{};
  record.last_event = now;
  record.score += points;
  if (ban_score_ == 0 || record.score < ban_score_) return false;
  // Points above the ban score are not carried over: with a ban score of 100, two penalties of 60
  // reach 120 and leave 0.
  record.score = 0;
  record.strikes += 1;
  if (!exempt_.contains(key)) record.banned_until = now + ban_time_;
  return true;
}

bool Misbehaviour::banned(const std::string& key, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(key);
  return it != records_.end() && now < it->second.banned_until;
}

std::uint32_t Misbehaviour::strikes(const std::string& key, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(key);
  if (it == records_.end() || stale(it->second, now)) return 0;
  return it->second.strikes;
}

void Misbehaviour::exempt(std::string key) {
  std::lock_guard lock(mutex_);
  exempt_.insert(std::move(key));
}

void Misbehaviour::attach(node::GossipOrigin origin, std::string key, std::function<void()> drop) {
  std::lock_guard lock(mutex_);
  attached_[origin] = Attached{std::move(key), std::move(drop)};
}

void Misbehaviour::detach(node::GossipOrigin origin) {
  std::lock_guard lock(mutex_);
  attached_.erase(origin);
}

void Misbehaviour::penalise_origin(node::GossipOrigin origin, std::uint32_t points) {
  std::string key;
  std::function<void()> drop;
  {
    std::lock_guard lock(mutex_);
    const auto it = attached_.find(origin);
    if (it == attached_.end()) return;
    // Copied out because penalise locks the same non-recursive mutex, and so that drop can call
    // back into this object, for example to detach.
    key = it->second.key;
    drop = it->second.drop;
  }
  if (penalise(key, points) && drop) drop();
}

}  // namespace rilo::p2p
