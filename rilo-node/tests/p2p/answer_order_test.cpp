#include "p2p/answer_order.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rilo::p2p {
namespace {

// Events: 'r' a request, 'm' the marked request, 'a' an answer; expected: per answer, whether it
// answers the marked request ('y' or 'n'). A later mark takes the place of an earlier one.
TEST(AnswerOrder, TellsTheMarkedRequestsAnswerByItsPlaceInTheOrder) {
  struct Case {
    std::string events;
    std::string answers;
  };
  const Case cases[] = {
      {"ma", "y"}, {"rma", "n"},   {"rmaa", "ny"},  {"rrmaaa", "nny"}, {"rmraaa", "nyn"},
      {"a", "n"},  {"mraa", "yn"}, {"rmama", "nn"}, {"rmmaaa", "nny"},
  };
  for (const Case& c : cases) {
    AnswerOrder order;
    std::string got;
    for (const char e : c.events) {
      if (e == 'a') {
        got += order.take_answer() ? 'y' : 'n';
      } else {
        order.request_sent(e == 'm');
      }
    }
    EXPECT_EQ(got, c.answers) << c.events;
    const bool marked = c.events.find('m') != std::string::npos;
    EXPECT_EQ(order.awaiting(), marked && c.answers.find('y') == std::string::npos) << c.events;
  }
}

}  // namespace
}  // namespace rilo::p2p
