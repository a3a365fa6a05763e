/*
 * Finds the marked answer by counting down the requests sent before it.
 */
#include "p2p/answer_order.hpp"

#include <limits>

namespace rilo::p2p {

void AnswerOrder::request_sent(bool marked) {
  if (marked) {
    awaiting_ = true;
    // With two requests open, the next two answers are passed over and the third is the marked
    // one.
    answers_before_ = unanswered_;
  }
  if (unanswered_ < std::numeric_limits<std::size_t>::max()) ++unanswered_;
}

bool AnswerOrder::take_answer() {
  if (unanswered_ > 0) --unanswered_;
  if (!awaiting_) return false;
  if (answers_before_ > 0) {
    --answers_before_;
    return false;
  }
  awaiting_ = false;
  return true;
}

}  // namespace rilo::p2p
