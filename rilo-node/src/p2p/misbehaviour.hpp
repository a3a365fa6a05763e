#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "node/gossip.hpp"

namespace rilo::p2p {

// Misbehaviour scores of remote peers, keyed by remote address (inbound) or bootnode text
// (outbound), with temporary bans. Thread-safe. A score reaching the ban score drops the
// connection that earned it, bans the key for the ban time (exempt keys, the bootnodes, are
// never banned: their dialling loop backs off by the strikes instead) and starts again at 0.
// A key with no event for the ban time is forgotten.
class Misbehaviour {
 public:
  using Clock = std::chrono::steady_clock;

  // ban_score 0: scores are kept but nothing is ever dropped or banned.
  Misbehaviour(std::uint32_t ban_score, std::chrono::milliseconds ban_time);

  // Adds `points` to `key`'s score; true when the score reached the ban score (the caller
  // drops the connection).
  bool penalise(const std::string& key, std::uint32_t points, Clock::time_point now = Clock::now());
  // Whether `key` is banned at `now`; exempt keys never are.
  bool banned(const std::string& key, Clock::time_point now = Clock::now()) const;
  // Times `key` reached the ban score without a quiet ban time in between.
  std::uint32_t strikes(const std::string& key, Clock::time_point now = Clock::now()) const;
  void exempt(std::string key);

  // Ties connection `origin` to `key` and to `drop`, which ends that connection; scoring by
  // origin (penalise_origin) then counts for `key`. detach undoes it.
  void attach(node::GossipOrigin origin, std::string key, std::function<void()> drop);
  void detach(node::GossipOrigin origin);
  // penalise for the key attached to `origin`, calling its drop when the ban score is
  // reached; nothing for an origin that is not attached.
  void penalise_origin(node::GossipOrigin origin, std::uint32_t points);

 private:
  struct Record {
    std::uint32_t score = 0;
    std::uint32_t strikes = 0;
    Clock::time_point last_event{};
    Clock::time_point banned_until{};
  };
  struct Attached {
    std::string key;
    std::function<void()> drop;
  };
  bool stale(const Record& record, Clock::time_point now) const;
  void forget_stale(Clock::time_point now);

  const std::uint32_t ban_score_;
  const std::chrono::milliseconds ban_time_;
  mutable std::mutex mutex_;
  std::map<std::string, Record> records_;
  std::set<std::string> exempt_;
  std::map<node::GossipOrigin, Attached> attached_;
};

}  // namespace rilo::p2p
