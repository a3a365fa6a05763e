#include "p2p/sync_ahead.hpp"

#include <limits>

namespace rilo::p2p {

void SyncAhead::request_sent(std::optional<std::uint64_t> ahead_from) {
  if (ahead_from && !out_) {
    out_ = true;
    dropped_ = false;
    from_ = *ahead_from;
    answers_before_ahead_ = unanswered_;
  }
  if (unanswered_ < std::numeric_limits<std::size_t>::max()) ++unanswered_;
}

void SyncAhead::drop(std::uint64_t from_height) {
  if (covers(from_height)) dropped_ = true;
}

bool SyncAhead::take_answer() {
  if (unanswered_ > 0) --unanswered_;
  if (!out_) return false;
  if (answers_before_ahead_ > 0) {
    --answers_before_ahead_;
    return false;
  }
  out_ = false;
  return dropped_;
}

}  // namespace rilo::p2p
