#include "p2p/connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "connection_harness.hpp"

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

// The request a greeting from the peer causes, by local chain length and greeted height.
TEST(PeerConnection, GreetingStartsAPullOnlyWhenThePeerMayHaveMore) {
  struct Case {
    std::uint64_t local_blocks;  // heights 0 .. local_blocks - 1
    std::uint64_t peer_height;
    std::optional<std::uint64_t> request;
  };
  const std::vector<Case> cases = {
      {10, 9, std::nullopt},  // the peer is at our height
      {10, 3, std::nullopt},  // behind us
      {10, 10, 10},           // one ahead: ask from our next height
      {10, 500, 10},
      {0, 0, 0},  // without any block we ask from 0 on every greeting
      {0, 7, 0},
  };
  for (const auto& c : cases) {
    ConnectionHarness h(c.local_blocks);
    h.run([&]() -> asio::awaitable<void> {
      CO_ASSERT_TRUE(co_await h.peer->receives<Hello>());
      co_await h.peer->send(hello_message(TEST_CHAIN_ID, c.peer_height, "whatever"));
      if (c.request) {
        auto request = co_await h.peer->expect<GetBlocks>();
        CO_ASSERT_TRUE(request);
        EXPECT_EQ(request->from_height, *c.request);
      } else {
        EXPECT_TRUE(co_await h.peer->silent_for(QUIET)) << c.local_blocks << "/" << c.peer_height;
      }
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
