#include "p2p/branch_fetch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "p2p_fixtures.hpp"

namespace rilo::p2p {
namespace {

// A chain of linked_chain blocks, as the peer answers and as we know it.
struct TestChain {
  std::vector<state::Block> blocks;

  static TestChain grow(std::uint64_t tip, std::uint64_t salt, const TestChain* base = nullptr,
                        std::uint64_t fork_height = 0) {
    return {testing::linked_chain(tip, salt, base ? &base->blocks : nullptr, fork_height)};
  }
  std::vector<state::Block> answer(std::uint64_t from) const {
    return testing::answer_from(blocks, from);
  }
  bool knows(const std::string& hash) const {
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const state::Block& b) { return b.hash == hash; });
  }
};

struct Walk {
  std::vector<std::uint64_t> requests;
  std::optional<FetchEnd> end;
  std::vector<state::Block> offered;
};

// Runs a walk to its end against a peer answering with `answer`, our chain knowing `ours`.
Walk walk(BranchFetch& fetch, std::uint64_t unknown_height, std::uint64_t our_height,
          std::uint64_t max_depth, const TestChain& ours,
          const std::function<std::vector<state::Block>(std::uint64_t)>& answer) {
  Walk out;
  auto request = fetch.start(unknown_height, our_height, max_depth);
  while (request && out.requests.size() <= MAX_FETCH_REQUESTS + 1) {
    out.requests.push_back(request->from_height);
    fetch.request_sent(true);
    EXPECT_TRUE(fetch.take_answer());
    auto blocks = answer(request->from_height);
    const state::Block* lowest = lowest_block(blocks);
    const bool known = lowest && ours.knows(lowest->header.prev_hash);
    FetchStep step = fetch.on_answer(std::move(blocks), known);
    request.reset();
    if (auto* next = std::get_if<FetchRequest>(&step)) request = *next;
    if (auto* end = std::get_if<FetchEnd>(&step)) out.end = *end;
    if (auto* offer = std::get_if<FetchOffer>(&step)) out.offered = std::move(offer->blocks);
  }
  EXPECT_FALSE(fetch.active());
  return out;
}

std::vector<std::uint64_t> heights(const std::vector<state::Block>& blocks) {
  std::vector<std::uint64_t> out;
  for (const auto& b : blocks) out.push_back(b.header.height);
  return out;
}

std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t h = first; h <= last; ++h) out.push_back(h);
  return out;
}

// The requests a walk makes and how it ends, by where the peer's chain leaves ours.
TEST(BranchFetch, WalksBackByDoublingStepsUntilThePeersChainJoinsOurs) {
  const TestChain ours = TestChain::grow(100, 1);
  const TestChain deep_ours = TestChain::grow(3000, 1);
  struct Case {
    const char* name;
    const TestChain& local;
    std::uint64_t our_height;
    TestChain peer;
    std::uint64_t unknown_height;  // the announced block whose parent we lack
    std::vector<std::uint64_t> requests;
    std::vector<std::uint64_t> offered;  // empty: the walk ends without an offer
    std::optional<FetchEnd> end;
  };
  const std::vector<Case> cases = {
      {"fork one below our tip",
       ours,
       100,
       TestChain::grow(101, 2, &ours, 100),
       101,
       {100},
       range(100, 101),
       std::nullopt},
      // 100, 99, 97, 93, 85, 69 lie on the peer's side; 37 sits on a block we know.
      {"fork 40 below our tip",
       ours,
       100,
       TestChain::grow(101, 2, &ours, 61),
       101,
       {100, 99, 97, 93, 85, 69, 37},
       range(37, 101),
       std::nullopt},
      // Nothing in common: the walk reaches 0 and offers the peer's chain from its genesis.
      {"another genesis",
       ours,
       100,
       TestChain::grow(101, 3),
       101,
       {100, 99, 97, 93, 85, 69, 37, 0},
       range(0, 101),
       std::nullopt},
      // A fork below the depth limit (1000 + margin below 3000): 11 doubling steps, one at
      // the floor, and no more.
      {"fork deeper than the limit",
       deep_ours,
       3000,
       TestChain::grow(3001, 2, &deep_ours, 1000),
       3001,
       {3000, 2999, 2997, 2993, 2985, 2969, 2937, 2873, 2745, 2489, 1977, 3000 - 1064},
       {},
       FetchEnd::too_deep},
  };
  for (const auto& c : cases) {
    BranchFetch fetch;
    const auto result = walk(fetch, c.unknown_height, c.our_height, 1000, c.local,
                             [&](std::uint64_t from) { return c.peer.answer(from); });
    EXPECT_EQ(result.requests, c.requests) << c.name;
    EXPECT_EQ(heights(result.offered), c.offered) << c.name;
    EXPECT_EQ(result.end, c.end) << c.name;
    for (const auto& b : result.offered)
      EXPECT_EQ(b, c.peer.blocks.at(b.header.height)) << c.name << " offers the peer's blocks";
  }
}

// Answers that cannot belong to the peer's chain end the walk at once.
TEST(BranchFetch, GivesUpOnAnswersThatDoNotLink) {
  const TestChain ours = TestChain::grow(100, 1);
  const TestChain peer = TestChain::grow(140, 2, &ours, 61);
  const TestChain other = TestChain::grow(140, 5, &ours, 61);
  using Answer = std::function<std::vector<state::Block>(std::uint64_t)>;
  struct Case {
    const char* name;
    Answer answer;
    std::size_t requests;
    FetchEnd end;
  };
  const std::vector<Case> cases = {
      {"empty", [](std::uint64_t) { return std::vector<state::Block>{}; }, 1,
       FetchEnd::empty_answer},
      {"not from the height asked", [&](std::uint64_t from) { return peer.answer(from + 1); }, 1,
       FetchEnd::no_link},
      {"a gap inside",
       [&](std::uint64_t from) {
         auto blocks = peer.answer(from);
         blocks.erase(blocks.begin() + 1);
         return blocks;
       },
       1, FetchEnd::no_link},
      {"a hash that is not the header's",
       [&](std::uint64_t from) {
         auto blocks = peer.answer(from);
         blocks[0].hash = std::string(64, 'f');
         blocks[1].header.prev_hash = blocks[0].hash;
         return blocks;
       },
       1, FetchEnd::no_link},
      // The second answer comes from another branch than the first: they contradict.
      {"a chain that changes between answers",
       [&, n = 0](std::uint64_t from) mutable { return (n++ == 0 ? peer : other).answer(from); }, 2,
       FetchEnd::no_link},
  };
  for (const auto& c : cases) {
    BranchFetch fetch;
    const auto result = walk(fetch, 101, 100, 1000, ours, c.answer);
    EXPECT_EQ(result.requests.size(), c.requests) << c.name;
    EXPECT_EQ(result.end, c.end) << c.name;
    EXPECT_TRUE(result.offered.empty()) << c.name;
  }
}

// The walk runs out of requests before it runs out of depth when the depth limit is huge.
TEST(BranchFetch, NeverSendsMoreThanItsRequestBudget) {
  const TestChain ours = TestChain::grow(5000, 1);
  const TestChain peer = TestChain::grow(5001, 2, &ours, 1);
  BranchFetch fetch;
  const auto result = walk(fetch, 5001, 5000, ~std::uint64_t{0}, ours,
                           [&](std::uint64_t from) { return peer.answer(from); });
  EXPECT_EQ(result.requests.size(), MAX_FETCH_REQUESTS);
  EXPECT_EQ(result.requests.back(), 5001u - 2048);
  EXPECT_EQ(result.end, FetchEnd::too_deep);
}

TEST(BranchFetch, StartsOnlyOneWalkAndNoneOutsideTheDepthLimit) {
  struct Case {
    std::uint64_t unknown_height, our_height, max_depth;
    std::optional<std::uint64_t> first_request;
  };
  const std::vector<Case> cases = {
      {0, 10, 1000, std::nullopt},       // a genesis block has no parent to fetch
      {1, 10, 1000, 0},                  //
      {1937, 3000, 1000, 1936},          // one below is still within depth + margin
      {1936, 3000, 1000, std::nullopt},  // one below would be past it
      {100, 3000, 1000, std::nullopt},   // far below our tip: not worth a request
      {9000, 3000, 1000, 8999},          // above our tip
  };
  for (const auto& c : cases) {
    BranchFetch fetch;
    const auto request = fetch.start(c.unknown_height, c.our_height, c.max_depth);
    EXPECT_EQ(request ? std::optional(request->from_height) : std::nullopt, c.first_request)
        << c.unknown_height << " with our tip at " << c.our_height;
    EXPECT_EQ(fetch.active(), c.first_request.has_value());
    if (fetch.active()) {
      EXPECT_FALSE(fetch.start(c.unknown_height, c.our_height, c.max_depth));
    }
  }
}

// Answers to requests sent before the walk's own arrive first and are not the walk's.
TEST(BranchFetch, TellsItsAnswerFromAnswersToEarlierRequests) {
  BranchFetch fetch;
  EXPECT_FALSE(fetch.take_answer()) << "an unasked answer with no walk";
  fetch.request_sent(false);
  fetch.request_sent(false);
  ASSERT_TRUE(fetch.start(50, 49, 1000));
  fetch.request_sent(true);
  EXPECT_FALSE(fetch.take_answer());
  EXPECT_FALSE(fetch.take_answer());
  EXPECT_TRUE(fetch.take_answer());
}

// After a walk joins, the end of the pull that follows is reported once.
TEST(BranchFetch, ReportsTheEndOfTheRoundAfterAJoinOnce) {
  const TestChain ours = TestChain::grow(10, 1);
  const TestChain peer = TestChain::grow(11, 2, &ours, 10);
  BranchFetch fetch;
  EXPECT_FALSE(fetch.linked_round_ended());
  const auto result =
      walk(fetch, 11, 10, 1000, ours, [&](std::uint64_t from) { return peer.answer(from); });
  ASSERT_EQ(heights(result.offered), range(10, 11));
  EXPECT_TRUE(fetch.linked_round_ended());
  EXPECT_FALSE(fetch.linked_round_ended());
}

}  // namespace
}  // namespace rilo::p2p
