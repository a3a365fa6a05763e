// SyncAhead: the one "GetBlocks" a connection may have out ahead of the answer it is applying,
// so that the peer reads and sends the next blocks while ours are applied. Pure bookkeeping:
// the connection tells it of every request and answer, and asks it which answer to ignore.
#pragma once

#include <cstdint>
#include <optional>

#include "p2p/answer_order.hpp"

namespace rilo::p2p {

class SyncAhead {
 public:
  // Whether no request is out ahead, so that one may go.
  bool idle() const { return !order_.awaiting(); }
  // Whether the request out ahead asks from `from_height` (then it need not be sent again).
  bool covers(std::uint64_t from_height) const { return !idle() && from_ == from_height; }

  // Every "GetBlocks" the connection sends is noted here, `ahead_from` set for the one sent
  // ahead, so that its answer is told from the others: a peer answers in order.
  void request_sent(std::optional<std::uint64_t> ahead_from);
  // The blocks the request out ahead from `from_height` would continue did not extend our
  // chain: its answer is to be ignored. Nothing changes when no such request is out.
  void drop(std::uint64_t from_height);
  // Called for every "Blocks" that arrives, before anything else: true when it answers a
  // dropped request, and is to be ignored.
  bool take_answer();

 private:
  AnswerOrder order_;  // the request out ahead among the connection's
  bool dropped_ = false;
  std::uint64_t from_ = 0;
};

}  // namespace rilo::p2p
