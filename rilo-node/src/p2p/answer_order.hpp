// AnswerOrder: tells which "Blocks" answers one marked "GetBlocks" of a connection, counting on
// the peer answering its requests in order. Pure bookkeeping, fed every request and answer.
#pragma once

#include <cstddef>

namespace rilo::p2p {

class AnswerOrder {
 public:
  // Whether the marked request is still unanswered.
  bool awaiting() const { return awaiting_; }
  // Notes a request sent; `marked` makes it the one awaited (in place of any earlier mark).
  void request_sent(bool marked);
  // Notes an answer: true when it answers the marked request, which is then no longer awaited.
  bool take_answer();

 private:
  bool awaiting_ = false;
  std::size_t unanswered_ = 0;      // requests not answered yet
  std::size_t answers_before_ = 0;  // of those, the ones sent before the marked one
};

}  // namespace rilo::p2p
