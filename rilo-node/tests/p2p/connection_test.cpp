#include "p2p/connection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "connection_harness.hpp"
#include "runtime/task.hpp"

namespace rilo::p2p {
namespace {

using namespace rilo::p2p::testing;
using std::chrono::milliseconds;
namespace asio = boost::asio;

constexpr milliseconds QUIET{300};

TEST(PeerConnection, GreetsFirstWithTheCommittedTipAndMarksThePeerConnected) {
  ConnectionHarness h(5);
  h.run([&]() -> asio::awaitable<void> {
    auto hello = co_await h.peer->expect<Hello>();
    CO_ASSERT_TRUE(hello);
    EXPECT_EQ(*hello, (Hello{TEST_CHAIN_ID, 4, sample_block(4).hash}));
    EXPECT_EQ(h.node->peers, (std::set<std::string>{TEST_LABEL}));
  });
}

// What a greeting from the peer causes, by local chain length, greeted height and whether we
// know the greeted tip: a pull when the peer may have more, our tip when it is below us on a
// branch we do not know (it may be lighter and leave it for ours), else nothing.
TEST(PeerConnection, GreetingStartsAPullOrTellsAPeerOnAnotherBranchOfOurTip) {
  const std::string known = sample_block(0).hash;
  struct Case {
    std::uint64_t local_blocks;  // heights 0 .. local_blocks - 1
    std::uint64_t peer_height;
    std::string peer_tip;
    std::optional<std::uint64_t> request;
    bool announce = false;
    bool old_rules = false;  // a node that never reorganises only ever pulls
  };
  const std::vector<Case> cases = {
      {10, 9, known, std::nullopt},             // the peer is at our height, on our chain
      {10, 3, known, std::nullopt},             // behind us on our chain: it pulls by itself
      {10, 9, "whatever", std::nullopt, true},  // at our height on another branch
      {10, 3, "whatever", std::nullopt, true},
      {10, 3, "whatever", std::nullopt, false, true},
      {10, 10, "whatever", 10},  // one ahead: ask from our next height
      {10, 500, known, 10},
      {0, 0, "whatever", 0},  // without any block we ask from 0 on every greeting
      {0, 7, known, 0},
  };
  for (const auto& c : cases) {
    ConnectionHarness h(c.local_blocks);
    h.node->reorganising = !c.old_rules;
    h.run([&]() -> asio::awaitable<void> {
      CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
      co_await h.peer->send(hello_message(TEST_CHAIN_ID, c.peer_height, c.peer_tip));
      if (c.request) {
        auto request = co_await h.peer->expect<GetBlocks>();
        CO_ASSERT_TRUE(request);
        EXPECT_EQ(request->from_height, *c.request);
      } else if (c.announce) {
        auto announce = co_await h.peer->expect<NewBlock>();
        CO_ASSERT_TRUE(announce);
        EXPECT_EQ(announce->block, sample_block(c.local_blocks - 1));
        // A repeated greeting hears nothing new: our tip is told once.
        co_await h.peer->send(hello_message(TEST_CHAIN_ID, c.peer_height, c.peer_tip));
      }
      EXPECT_TRUE(co_await h.peer->silent_for(QUIET)) << c.local_blocks << "/" << c.peer_height;
    });
  }
}

TEST(PeerConnection, AnotherChainIdEndsTheConnectionAndMarksThePeerDisconnected) {
  ConnectionHarness h(3);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    co_await h.peer->send(hello_message(TEST_CHAIN_ID + 1, 100, "x"));
    EXPECT_TRUE(co_await h.peer->closed_within());
    EXPECT_TRUE(h.connection_returned);
    EXPECT_TRUE(h.node->peers.empty());
    const std::vector<std::pair<std::string, bool>> events = {{TEST_LABEL, true},
                                                              {TEST_LABEL, false}};
    EXPECT_EQ(h.node->peer_events, events);
  });
}

TEST(PeerConnection, AnswersGetBlocksWithAtMostSixtyFourStoredBlocks) {
  ConnectionHarness h(150);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    struct Case {
      std::uint64_t from;
      std::size_t count;
    };
    const std::vector<Case> cases = {{0, 64}, {64, 64}, {128, 22}, {149, 1}, {150, 0}, {1000, 0}};
    for (const Case& c : cases) {
      co_await h.peer->send(get_blocks_message(c.from));
      auto answer = co_await h.peer->expect<Blocks>();
      CO_ASSERT_TRUE(answer);
      CO_ASSERT_EQ(answer->blocks.size(), c.count);
      for (std::size_t i = 0; i < c.count; ++i)
        EXPECT_EQ(answer->blocks[i].header.height, c.from + i);
    }
  });
}

// The receiving side drives synchronisation: 64, 64, 22, then an empty answer ends it.
TEST(PeerConnection, FreshNodePullsAWholeChainAndStopsAtTheFirstEmptyAnswer) {
  ConnectionHarness h(0);
  FakePeerNode source(TEST_CHAIN_ID);
  source.fill_chain(150);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    co_await h.peer->send(hello_message(TEST_CHAIN_ID, 149, source.tip.tip_hash));
    std::vector<std::size_t> answers;
    for (;;) {
      auto request = co_await h.peer->expect<GetBlocks>();
      CO_ASSERT_TRUE(request);
      auto blocks = co_await source.blocks_from(request->from_height, 64);
      answers.push_back(blocks.size());
      co_await h.peer->send(blocks_message(std::move(blocks)));
      if (answers.back() == 0 || answers.size() > 10) break;
    }
    EXPECT_EQ(answers, (std::vector<std::size_t>{64, 64, 22, 0}));
    EXPECT_TRUE(co_await h.peer->silent_for(QUIET));
    EXPECT_EQ(h.node->tip.height, 149u);
    EXPECT_EQ(h.node->chain.size(), 150u);
  });
}

// A full answer that continues our chain asks for the next blocks while it is still being
// applied; every block is offered once, none skipped, and shorter answers end the pull as before.
TEST(PeerConnection, FullAnswersAskForTheNextBlocksBeforeTheyAreApplied) {
  ConnectionHarness h(0);
  FakePeerNode source(TEST_CHAIN_ID);
  source.fill_chain(200);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    co_await h.peer->send(hello_message(TEST_CHAIN_ID, 199, source.tip.tip_hash));
    std::vector<std::uint64_t> requests;
    auto request = co_await h.peer->expect<GetBlocks>();
    for (int i = 0; request && i < 10; ++i) {
      requests.push_back(request->from_height);
      auto blocks = co_await source.blocks_from(request->from_height, MAX_BLOCKS_PER_ANSWER);
      const std::size_t count = blocks.size();
      auto held = co_await h.node->accept_gate.lock();
      co_await h.peer->send(blocks_message(std::move(blocks)));
      if (count == MAX_BLOCKS_PER_ANSWER) {
        request = co_await h.peer->expect<GetBlocks>();  // while the blocks wait to be applied
        EXPECT_EQ(h.node->chain.size(), requests.back());
        held.release();
      } else {
        held.release();
        if (count == 0) break;
        request = co_await h.peer->expect<GetBlocks>();
      }
    }
    EXPECT_TRUE(co_await h.peer->silent_for(QUIET));
    EXPECT_EQ(requests, (std::vector<std::uint64_t>{0, 64, 128, 192, 200}));
    std::vector<std::uint64_t> offered;
    for (const auto& run : h.node->offered_runs)
      offered.insert(offered.end(), run.begin(), run.end());
    std::vector<std::uint64_t> each_once(200);
    std::iota(each_once.begin(), each_once.end(), 0);
    EXPECT_EQ(offered, each_once);
    EXPECT_EQ(h.node->chain.size(), 200u);
  });
}

// The answer to the request sent ahead is read and its blocks prepared while the blocks before
// it still wait to be applied; it is then offered once, after them, as it came.
TEST(PeerConnection, TheAnswerAskedAheadIsPreparedWhileTheOneBeforeWaits) {
  ConnectionHarness h(0);
  FakePeerNode source(TEST_CHAIN_ID);
  source.fill_chain(200);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    auto held = co_await h.node->accept_gate.lock();
    co_await h.peer->send(blocks_message(co_await source.blocks_from(0, 64)));
    auto ahead = co_await h.peer->expect<GetBlocks>();
    CO_ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->from_height, 64u);
    co_await h.peer->send(blocks_message(co_await source.blocks_from(64, 64)));
    for (int i = 0; i < 400 && h.node->prepared_runs.empty(); ++i)
      co_await runtime::sleep_for(std::chrono::milliseconds(5));
    CO_ASSERT_EQ(h.node->prepared_runs.size(), 1u);
    EXPECT_EQ(h.node->prepared_runs[0].front(), 64u);
    EXPECT_EQ(h.node->prepared_runs[0].back(), 127u);
    EXPECT_TRUE(h.node->offered_runs.empty());  // the first answer still waits
    held.release();
    auto next = co_await h.peer->expect<GetBlocks>();
    CO_ASSERT_TRUE(next);
    EXPECT_EQ(next->from_height, 128u);  // asked ahead again, before the second is applied
    for (int i = 0; i < 400 && h.node->chain.size() < 128; ++i)
      co_await runtime::sleep_for(std::chrono::milliseconds(5));
    CO_ASSERT_EQ(h.node->offered_runs.size(), 2u);
    EXPECT_EQ(h.node->offered_runs[0].front(), 0u);
    EXPECT_EQ(h.node->offered_runs[1].front(), 64u);
    EXPECT_EQ(h.node->offered_runs[1].size(), 64u);
    EXPECT_EQ(h.node->prepared_runs.size(), 1u);  // only what was read early
    EXPECT_EQ(h.node->chain.size(), 128u);
  });
}

// What a peer does with the request sent ahead cannot stall the pull: an answer that adds
// nothing ends the round as any such answer does, and its next greeting pulls on from our
// next height. The answer to a request ahead of blocks we did not take is ignored.
TEST(PeerConnection, AnswersToTheRequestAheadThatAddNothingEndTheRoundWithoutStalling) {
  FakePeerNode source(TEST_CHAIN_ID);
  source.fill_chain(200);
  enum class Reply { nothing, the_same_again, a_later_range };
  for (const Reply reply : {Reply::nothing, Reply::the_same_again, Reply::a_later_range}) {
    ConnectionHarness h(0);
    h.run([&]() -> asio::awaitable<void> {
      CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
      co_await h.peer->send(hello_message(TEST_CHAIN_ID, 199, source.tip.tip_hash));
      auto request = co_await h.peer->expect<GetBlocks>();
      CO_ASSERT_TRUE(request);
      co_await h.peer->send(blocks_message(co_await source.blocks_from(0, 64)));
      auto ahead = co_await h.peer->expect<GetBlocks>();
      CO_ASSERT_TRUE(ahead);
      EXPECT_EQ(ahead->from_height, 64u);
      const std::uint64_t from = reply == Reply::nothing          ? 200
                                 : reply == Reply::the_same_again ? 0
                                                                  : 128;
      co_await h.peer->send(blocks_message(co_await source.blocks_from(from, 64)));
      EXPECT_TRUE(co_await h.peer->silent_for(QUIET)) << static_cast<int>(reply);
      EXPECT_EQ(h.node->sync_rounds, 1);
      EXPECT_EQ(h.node->chain.size(), 64u);
      co_await h.peer->send(hello_message(TEST_CHAIN_ID, 199, source.tip.tip_hash));
      auto again = co_await h.peer->expect<GetBlocks>();
      CO_ASSERT_TRUE(again);
      EXPECT_EQ(again->from_height, 64u);
    });
  }

  // Blocks refused at our next height: the answer to the request ahead of them is not offered.
  ConnectionHarness h(0);
  h.node->refuse_from = 0;
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    co_await h.peer->send(blocks_message(co_await source.blocks_from(0, 64)));
    auto ahead = co_await h.peer->expect<GetBlocks>();
    CO_ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->from_height, 64u);
    co_await h.peer->send(blocks_message(co_await source.blocks_from(64, 64)));
    EXPECT_TRUE(co_await h.peer->silent_for(QUIET));
    EXPECT_EQ(h.node->offered_runs.size(), 1u);
    EXPECT_EQ(h.node->sync_rounds, 1);
    EXPECT_TRUE(h.node->chain.empty());
  });
}

TEST(PeerConnection, BlocksInDescendingOrderAreOfferedAscendingAndTheRequestFollowsTheLast) {
  ConnectionHarness h(2);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    std::vector<state::Block> descending = {sample_block(4), sample_block(3), sample_block(2)};
    co_await h.peer->send(blocks_message(std::move(descending)));
    auto request = co_await h.peer->expect<GetBlocks>();
    CO_ASSERT_TRUE(request);
    // The request asks after the last block of the list as received (height 2).
    EXPECT_EQ(request->from_height, 3u);
    EXPECT_EQ(h.node->tip.height, 4u);
    // Blocks that are all known store nothing and ask for nothing.
    std::vector<state::Block> known = {sample_block(1)};
    co_await h.peer->send(blocks_message(std::move(known)));
    co_await h.peer->send(blocks_message({}));
    EXPECT_TRUE(co_await h.peer->silent_for(QUIET));
  });
}

TEST(PeerConnection, NewBlockAtTheNextHeightIsOfferedAndAGapIsPulledInstead) {
  ConnectionHarness h(5);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    co_await h.peer->send(new_block_message(sample_block(7)));  // next height is 5
    auto request = co_await h.peer->expect<GetBlocks>();
    CO_ASSERT_TRUE(request);
    EXPECT_EQ(request->from_height, 5u);
    EXPECT_TRUE(h.node->single_blocks.empty()) << "the announced block is dropped";
    co_await h.peer->send(new_block_message(sample_block(5)));
    co_await h.peer->send(
        new_block_message(sample_block(3)));  // old: offered, ignored by acceptance
    EXPECT_TRUE(co_await h.peer->silent_for(QUIET));
    EXPECT_EQ(h.node->single_blocks, (std::vector<std::uint64_t>{5, 3}));
    EXPECT_EQ(h.node->tip.height, 5u);
  });
}

// A block whose parent we lack, announced or met at the start of a pulled run, makes the
// connection walk back along the peer's chain until it joins ours, offer the joined run, pull
// on, and then tell the peer our tip, since we did not move onto its chain.
TEST(PeerConnection, UnknownParentWalksBackToTheForkAndOffersTheBranch) {
  const auto ours = linked_chain(20, 1);
  const auto theirs = linked_chain(22, 2, &ours, 15);
  enum class Start { announced, pulled };
  for (const Start start : {Start::announced, Start::pulled}) {
    ConnectionHarness h;
    h.node->check_parents = true;
    h.node->fill_chain(ours);
    h.run([&]() -> asio::awaitable<void> {
      CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
      if (start == Start::announced) {
        co_await h.peer->send(new_block_message(theirs[21]));
      } else {
        co_await h.peer->send(hello_message(TEST_CHAIN_ID, 22, theirs[22].hash));
      }
      std::vector<std::uint64_t> requests;
      for (int i = 0; i < 12; ++i) {
        auto m = co_await h.peer->next();
        CO_ASSERT_TRUE(m);
        if (auto* announce = std::get_if<NewBlock>(&*m)) {
          EXPECT_EQ(announce->block, ours[20]);
          break;
        }
        CO_ASSERT_TRUE(std::holds_alternative<GetBlocks>(*m));
        const std::uint64_t from = std::get<GetBlocks>(*m).from_height;
        requests.push_back(from);
        co_await h.peer->send(blocks_message(answer_from(theirs, from)));
      }
      // 21 and 20 lie on the peer's side; 19, 17 and 13 one, two and four below the block.
      std::vector<std::uint64_t> expected = {20, 19, 17, 13, 23};
      if (start == Start::pulled) expected.insert(expected.begin(), 21);
      EXPECT_EQ(requests, expected);
      EXPECT_TRUE(co_await h.peer->silent_for(QUIET));
      std::vector<std::uint64_t> joined;
      for (std::uint64_t x = 13; x <= 22; ++x) joined.push_back(x);
      const auto& runs = h.node->offered_runs;
      EXPECT_NE(std::find(runs.begin(), runs.end(), joined), runs.end());
      EXPECT_EQ(h.node->side.size(), 8u) << "blocks 15 to 22 of the peer's branch";
      EXPECT_EQ(h.node->tip.tip_hash, ours[20].hash);
    });
  }
}

// A walk that cannot join the peer's chain to ours says why, once: another genesis that no
// branch could take, or a fork below the reorganisation depth.
TEST(PeerConnection, AWalkThatCannotJoinReportsThePeerOnce) {
  const auto ours = linked_chain(100, 1);
  const auto other_genesis = linked_chain(101, 9);
  const auto deep_fork = linked_chain(101, 2, &ours, 10);
  struct Case {
    const char* name;
    const std::vector<state::Block>& theirs;
    std::uint64_t reorg_depth;
    std::vector<std::uint64_t> requests;
    PeerEvent event;
    bool announces;  // our tip follows, as for any walk that reached its end
  };
  const std::vector<Case> cases = {
      {"another genesis",
       other_genesis,
       1000,
       {100, 99, 97, 93, 85, 69, 37, 0},
       PeerOnOtherGenesis{TEST_LABEL, other_genesis[0].hash},
       true},
      // With no reorganisation allowed the walk may go 64 below our tip, to 36.
      {"a fork too deep",
       deep_fork,
       0,
       {100, 99, 97, 93, 85, 69, 37, 36},
       PeerChainRefused{TEST_LABEL, 101},
       false},
  };
  for (const auto& c : cases) {
    ConnectionHarness h;
    h.node->check_parents = true;
    h.node->keeps_branches = false;
    h.node->reorg_depth = c.reorg_depth;
    h.node->fill_chain(ours);
    h.run([&]() -> asio::awaitable<void> {
      CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
      co_await h.peer->send(new_block_message(c.theirs[101]));
      std::vector<std::uint64_t> requests;
      for (std::size_t i = 0; i < c.requests.size(); ++i) {
        auto request = co_await h.peer->expect<GetBlocks>();
        CO_ASSERT_TRUE(request);
        requests.push_back(request->from_height);
        co_await h.peer->send(blocks_message(answer_from(c.theirs, request->from_height)));
      }
      EXPECT_EQ(requests, c.requests) << c.name;
      if (c.announces) {
        auto announce = co_await h.peer->expect<NewBlock>();
        CO_ASSERT_TRUE(announce);
        EXPECT_EQ(announce->block, ours[100]);
      }
      EXPECT_TRUE(co_await h.peer->silent_for(QUIET)) << c.name;
      std::vector<std::string> reported;
      for (const auto& e : h.node->events)
        if (!std::holds_alternative<PeerGreeted>(e)) reported.push_back(describe(e));
      EXPECT_EQ(reported, std::vector<std::string>{describe(c.event)}) << c.name;
    });
  }
}

TEST(PeerConnection, NewTxIsAdmittedWithoutAnAnswer) {
  ConnectionHarness h(1);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    co_await h.peer->send(new_tx_message(sample_transaction(4)));
    EXPECT_TRUE(co_await h.peer->silent_for(QUIET));
    CO_ASSERT_EQ(h.node->admitted_txs.size(), 1u);
    EXPECT_EQ(h.node->admitted_txs[0], sample_transaction(4));
  });
}

// Unreadable payloads are skipped; the next frame is processed as usual.
TEST(PeerConnection, UnreadableFramesAreSkipped) {
  ConnectionHarness h(3);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    const std::vector<std::string> unreadable = {R"({"kind":"Ping"})",
                                                 "{not json",
                                                 R"({"kind":"GetBlocks"})",
                                                 "\x01\x02\x03",
                                                 R"({"kind":"NewTx","tx":{"chain_id":1}})",
                                                 R"({"kind":"Blocks","blocks":[{"header":5}]})"};
    for (const auto& text : unreadable) co_await h.peer->send_text(text);
    co_await h.peer->send(get_blocks_message(1));
    auto answer = co_await h.peer->expect<Blocks>();
    CO_ASSERT_TRUE(answer);
    EXPECT_EQ(answer->blocks.size(), 2u);
    EXPECT_TRUE(h.node->admitted_txs.empty());
  });
}

TEST(PeerConnection, RefusedFrameLengthsEndTheConnection) {
  for (std::uint32_t length : {0u, MAX_FRAME_LEN + 1, 0xffffffffu}) {
    ConnectionHarness h(3);
    h.run([&]() -> asio::awaitable<void> {
      CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
      const auto header = encode_frame_length(length);
      co_await h.peer->send_bytes(std::string(header.begin(), header.end()) + "{}");
      EXPECT_TRUE(co_await h.peer->closed_within()) << length;
      EXPECT_TRUE(h.node->peers.empty());
    });
  }
}

// A sync round ends with an answer that adds nothing (empty, or only known blocks); an answer
// that adds blocks asks for more instead.
TEST(PeerConnection, AnswerThatAddsNothingEndsASyncRound) {
  ConnectionHarness h(2);
  const std::vector<state::Block> new_one = {sample_block(2)};
  const std::vector<state::Block> known_one = {sample_block(1)};
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    co_await h.peer->send(blocks_message(new_one));
    auto more = co_await h.peer->expect<GetBlocks>();
    CO_ASSERT_TRUE(more);
    EXPECT_EQ(more->from_height, 3u);
    EXPECT_EQ(h.node->sync_rounds, 0);
    co_await h.peer->send(blocks_message(std::vector<state::Block>()));
    co_await h.peer->send(blocks_message(known_one));
    // Answers are handled in order: once this request is answered both were seen.
    co_await h.peer->send(get_blocks_message(0));
    CO_ASSERT_TRUE(co_await h.peer->receives<Blocks>());
    EXPECT_EQ(h.node->sync_rounds, 2);
  });
}

TEST(PeerConnection, GossipReachesThePeerInOrder) {
  ConnectionHarness h(1);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    h.node->gossip.send(GossipItem(sample_block(1)));
    h.node->gossip.send(GossipItem(sample_transaction(9)));
    auto block = co_await h.peer->expect<NewBlock>();
    CO_ASSERT_TRUE(block);
    EXPECT_EQ(block->block, sample_block(1));
    auto tx = co_await h.peer->expect<NewTx>();
    CO_ASSERT_TRUE(tx);
    EXPECT_EQ(tx->tx, sample_transaction(9));
  });
}

// Answers from the reader and gossip from the writer share the stream; every frame must
// arrive whole.
TEST(PeerConnection, FramesFromReaderAndWriterNeverInterleave) {
  ConnectionHarness h(32);
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    state::Block big = sample_block(32);
    big.txs.assign(100, sample_transaction(1));
    for (int i = 0; i < 10; ++i) {
      h.node->gossip.send(GossipItem(big));
      co_await h.peer->send(get_blocks_message(0));
    }
    int answers = 0, announcements = 0;
    while (answers < 10 || announcements < 10) {
      auto m = co_await h.peer->next();
      CO_ASSERT_TRUE(m);
      if (std::holds_alternative<Blocks>(*m)) ++answers;
      if (std::holds_alternative<NewBlock>(*m)) ++announcements;
    }
  });
}

// A writer that fell more than the channel's capacity behind ends and the peer is marked
// disconnected; the reader keeps answering until the peer closes.
TEST(PeerConnection, LaggingWriterIsDroppedWhileTheReaderKeepsAnswering) {
  ConnectionHarness h(3);
  h.connect();
  for (int i = 0; i < 300; ++i) h.node->gossip.send(GossipItem(sample_transaction(i)));
  h.run([&]() -> asio::awaitable<void> {
    CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
    for (int i = 0; i < 50 && !h.connection_returned; ++i) {
      const auto executor = co_await asio::this_coro::executor;
      asio::steady_timer pause(executor, milliseconds(10));
      co_await pause.async_wait(asio::use_awaitable);
    }
    EXPECT_TRUE(h.connection_returned);
    EXPECT_TRUE(h.node->peers.empty());
    co_await h.peer->send(get_blocks_message(0));
    auto answer = co_await h.peer->expect<Blocks>();
    CO_ASSERT_TRUE(answer);
    EXPECT_EQ(answer->blocks.size(), 3u);
  });
}

}  // namespace
}  // namespace rilo::p2p
