/*
 * Tracks one request sent ahead: sending it records the start height, a mismatch marks it dropped,
 * and its answer is then ignored.
 */
#include "p2p/sync_ahead.hpp"

namespace rilo::p2p {

void SyncAhead::request_sent(std::optional<std::uint64_t> ahead_from) {
  const bool ahead = ahead_from && idle();
  if (ahead) {
    dropped_ = false;
    from_ = *ahead_from;
  }
  order_.request_sent(ahead);
}

void SyncAhead::drop(std::uint64_t from_height) {
  if (covers(from_height)) dropped_ = true;
}

bool SyncAhead::take_answer() {
  return order_.take_answer() && dropped_;
}

}  // namespace rilo::p2p
