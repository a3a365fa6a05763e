#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "loopback.hpp"
#include "p2p/refusal_penalty.hpp"
#include "p2p_fixtures.hpp"
#include "peer_node_network.hpp"
#include "raw_peer.hpp"

namespace rilo::p2p {
namespace {

using namespace rilo::p2p::testing;
using std::chrono::milliseconds;

constexpr std::uint64_t CHAIN = node::testing::TEST_CHAIN_ID;

// A raw peer connected to the node's listener, running on `strand`.
template <typename Strand>
std::shared_ptr<RawPeer> connect_raw_peer(NetworkNode& node, const Strand& strand) {
  tcp::socket s(strand);
  s.connect(node.acceptor.local_endpoint());
  return RawPeer::start(std::move(s));
}

// A fresh node without any block pulls a peer's whole chain of 150 blocks (heights 0 to 149)
// through its bootnode connection.
TEST(PeerNetwork, FreshNodeSyncsAWholeChainFromItsBootnode) {
  NetworkNode source(CHAIN, /*with_genesis=*/true, 1);
  source.build_chain(149);
  source.listen();
  NetworkNode fresh(CHAIN, /*with_genesis=*/false, 2);
  const std::string address = source.address();
  fresh.dial(address);

  ASSERT_TRUE(NetworkNode::eventually([&] { return fresh.committed().height == 149; }));
  EXPECT_EQ(fresh.committed().tip_hash, source.committed().tip_hash);
  EXPECT_EQ(fresh.blocks(), source.blocks());
  EXPECT_EQ(fresh.peers(), (std::set<std::string>{address}));
  EXPECT_EQ(source.peers().size(), 1u);
}

TEST(PeerNetwork, MinedBlocksAndSubmittedTransactionsReachThePeer) {
  NetworkNode a(CHAIN, true, 1);
  a.build_chain(3);
  a.listen();
  NetworkNode b(CHAIN, false, 2);
  b.dial(a.address());
  ASSERT_TRUE(NetworkNode::eventually([&] { return b.committed().height == 3; }));
  ASSERT_TRUE(NetworkNode::eventually([&] { return a.peers().size() == 1; }));

  auto mined =
      runtime::testing::run_bounded(a.rt, a.node->mine_and_accept_block(a.rt.blocking_executor()));
  ASSERT_TRUE(mined.ok()) << mined.error();
  ASSERT_TRUE(NetworkNode::eventually([&] { return b.committed().height == 4; }));
  EXPECT_EQ(b.committed().tip_hash, mined->hash);

  const auto tx =
      node::testing::signed_transfer(a.node->node_key(), 0, node::testing::test_key(3).address, 5);
  auto admitted = runtime::testing::run_bounded(a.rt, a.node->submit_tx(tx, true));
  ASSERT_TRUE(admitted.ok()) << admitted.error();
  ASSERT_TRUE(NetworkNode::eventually([&] { return b.pending_count() == 1; }));
  // Received items are not announced again: b has no other peer, and a still has one entry.
  EXPECT_EQ(a.pending_count(), 1u);
}

// A - B - C in a line, B dialling both ends: a block mined at A reaches C through B, and a
// transaction submitted at C reaches A's mempool.
TEST(PeerNetwork, BlocksAndTransactionsTravelAlongALine) {
  NetworkNode a(CHAIN, /*with_genesis=*/true, 1);
  a.build_chain(2);
  a.listen();
  NetworkNode c(CHAIN, false, 3);
  c.listen();
  NetworkNode b(CHAIN, false, 2);
  b.dial(a.address());
  b.dial(c.address());
  ASSERT_TRUE(NetworkNode::eventually(
      [&] { return b.peers().size() == 2 && a.peers().size() == 1 && c.committed().height == 2; }));

  auto mined =
      runtime::testing::run_bounded(a.rt, a.node->mine_and_accept_block(a.rt.blocking_executor()));
  ASSERT_TRUE(mined.ok()) << mined.error();
  ASSERT_TRUE(NetworkNode::eventually([&] { return c.committed().tip_hash == mined->hash; }));
  EXPECT_EQ(c.blocks(), a.blocks());

  const auto tx =
      node::testing::signed_transfer(a.node->node_key(), 0, node::testing::test_key(3).address, 5);
  auto admitted = runtime::testing::run_bounded(c.rt, c.node->submit_tx(tx, true));
  ASSERT_TRUE(admitted.ok()) << admitted.error();
  EXPECT_TRUE(NetworkNode::eventually([&] { return a.pending_count() == 1; }));
  EXPECT_EQ(b.pending_count(), 1u);
  EXPECT_EQ(c.pending_count(), 1u);
}

// Counted with two raw peers on one node: what one of them delivers reaches the other once and
// never comes back to the sender, and a repeat of something already known is not relayed.
TEST(PeerNetwork, RelayedItemsNeverReturnToTheirOrigin) {
  NetworkNode n(CHAIN, true, 1);
  n.listen();
  const auto block = node::testing::next_block(n.committed(), n.node->miner_address());
  const auto tx =
      node::testing::signed_transfer(n.node->node_key(), 0, node::testing::test_key(3).address, 5);
  auto strand = asio::make_strand(n.rt.executor());
  auto first = connect_raw_peer(n, strand);
  auto second = connect_raw_peer(n, strand);
  runtime::testing::run_bounded(n.rt,
                                asio::co_spawn(
                                    strand,
                                    [&]() -> asio::awaitable<void> {
                                      CO_ASSERT_TRUE(co_await first->receives<Hello>());
                                      CO_ASSERT_TRUE(co_await second->receives<Hello>());
                                      co_await first->send(new_block_message(block));
                                      auto relayed = co_await second->expect<NewBlock>();
                                      CO_ASSERT_TRUE(relayed);
                                      EXPECT_EQ(relayed->block, block);
                                      co_await second->send(new_tx_message(tx));
                                      auto relayed_tx = co_await first->expect<NewTx>();
                                      CO_ASSERT_TRUE(relayed_tx);
                                      EXPECT_EQ(relayed_tx->tx, tx);
                                      // Known already: stored or admitted before, so nothing moves
                                      // again.
                                      co_await second->send(new_block_message(block));
                                      co_await first->send(new_tx_message(tx));
                                      EXPECT_TRUE(co_await first->silent_for(milliseconds(500)));
                                      EXPECT_TRUE(co_await second->silent_for(milliseconds(100)));
                                      first->close();
                                      second->close();
                                    },
                                    asio::use_awaitable));
  EXPECT_EQ(n.committed().tip_hash, block.hash);
  EXPECT_EQ(n.pending_count(), 1u);
}

TEST(PeerNetwork, NodesOfDifferentChainsDisconnect) {
  NetworkNode a(CHAIN, true, 1);
  a.listen();
  NetworkNode other(CHAIN + 1, true, 2);
  other.redial.redial_delay = std::chrono::seconds(30);  // one attempt is enough
  other.dial(a.address());
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(NetworkNode::eventually([&] { return a.peers().empty() && other.peers().empty(); },
                                      std::chrono::seconds(5)));
  EXPECT_EQ(other.committed().chain_id, CHAIN + 1);
  EXPECT_EQ(a.committed().height, 0u);
}

// Garbage, refused lengths, malformed JSON and blocks that do not apply never disturb the
// node: it keeps serving another connection, and its chain is unchanged.
TEST(PeerNetwork, BadInputFromAPeerLeavesTheNodeServing) {
  NetworkNode a(CHAIN, true, 1);
  a.build_chain(2);
  a.listen();
  const auto before = a.committed();

  auto strand = asio::make_strand(a.rt.executor());
  auto bad = connect_raw_peer(a, strand);
  auto garbage = connect_raw_peer(a, strand);
  auto good = connect_raw_peer(a, strand);
  runtime::testing::run_bounded(
      a.rt, asio::co_spawn(
                strand,
                [&]() -> asio::awaitable<void> {
                  CO_ASSERT_TRUE(co_await bad->receives<Hello>());
                  co_await bad->send_text("{\"kind\":\"Blocks\",\"blocks\":[{]}");
                  std::vector<state::Block> forged = {sample_block(3), sample_block(4)};
                  for (auto& b : forged) b.header.chain_id = CHAIN;
                  co_await bad->send(blocks_message(forged));
                  co_await bad->send(new_block_message(forged[0]));
                  co_await bad->send(new_tx_message(sample_transaction(0)));
                  CO_ASSERT_TRUE(co_await garbage->receives<Hello>());
                  co_await garbage->send_bytes(std::string("\xff\xff\xff\xff", 4));
                  EXPECT_TRUE(co_await garbage->closed_within());

                  CO_ASSERT_TRUE(co_await good->receives<Hello>());
                  co_await good->send(get_blocks_message(0));
                  auto answer = co_await good->expect<Blocks>();
                  CO_ASSERT_TRUE(answer);
                  EXPECT_EQ(answer->blocks.size(), 3u);
                  // The misbehaving but well-framed connection is still answered too; the
                  // forged blocks' unknown parent may have made the node ask it for blocks.
                  co_await bad->send(get_blocks_message(2));
                  EXPECT_TRUE(co_await bad->receives_past_requests<Blocks>());
                  bad->close();
                  good->close();
                },
                asio::use_awaitable));
  EXPECT_EQ(a.committed().tip_hash, before.tip_hash);
  EXPECT_EQ(a.pending_count(), 0u);
}

// What the node refuses for good scores against the connection that delivered it: a block at
// the next height whose work does not check out (announced alone or in a "Blocks" answer), a
// transaction whose signature does not. At the ban score the connection ends and the address
// is banned; a side-branch block costs nothing.
TEST(PeerNetwork, RefusedBlocksAndTransactionsScoreAgainstTheirConnection) {
  struct Case {
    const char* what;
    std::function<P2pMessage(NetworkNode&)> offer;
    std::uint32_t ban_score;
    bool banned;
  };
  auto next_block = [](NetworkNode& n, bool on_our_tip) {
    const auto tip = n.committed();
    auto candidate =
        tip.build_candidate_block(n.node->miner_address(), {}, tip.recent_timestamps.back() + 1)
            .value();
    node::seal_block(candidate.block);
    if (on_our_tip) {
      candidate.block.header.reward_pulse = "1";  // the work no longer matches the header
    } else {
      candidate.block.header.prev_hash = std::string(64, 'a');  // a block of another branch
    }
    return candidate.block;
  };
  const std::vector<Case> cases = {
      {"a block refused for good",
       [&](NetworkNode& n) { return new_block_message(next_block(n, true)); }, REFUSED_BLOCK_POINTS,
       true},
      {"a block refused for good inside a Blocks answer",
       [&](NetworkNode& n) { return P2pMessage(Blocks{{next_block(n, true)}}); },
       REFUSED_BLOCK_POINTS, true},
      {"a side-branch block",
       [&](NetworkNode& n) { return new_block_message(next_block(n, false)); },
       REFUSED_BLOCK_POINTS, false},
      {"a transaction with a broken signature",
       [](NetworkNode& n) {
         auto tx = node::testing::signed_transfer(n.node->node_key(), 0,
                                                  node::testing::test_key(3).address, 5);
         tx.signature_hex[10] = tx.signature_hex[10] == '0' ? '1' : '0';
         return new_tx_message(std::move(tx));
       },
       REFUSED_TX_POINTS, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NetworkNode a(CHAIN, true, 1);
    a.build_chain(2);
    PeerLimits limits;
    limits.ban_score = c.ban_score;
    auto guards = make_peer_guards(limits);
    a.listen(0, guards);
    auto strand = asio::make_strand(a.rt.executor());
    auto peer = connect_raw_peer(a, strand);
    const P2pMessage offer = c.offer(a);
    runtime::testing::run_bounded(
        a.rt, asio::co_spawn(
                  strand,
                  [&]() -> asio::awaitable<void> {
                    CO_ASSERT_TRUE(co_await peer->receives<Hello>());
                    co_await peer->send(offer);
                    co_await peer->send(get_blocks_message(0));
                    if (c.banned) {
                      EXPECT_TRUE(co_await peer->closed_within());
                    } else {
                      EXPECT_TRUE(co_await peer->receives_past_requests<Blocks>());
                    }
                    peer->close();
                  },
                  asio::use_awaitable));
    EXPECT_EQ(guards->conduct.banned("127.0.0.1"), c.banned);
    EXPECT_EQ(a.committed().height, 2u);
  }
}

}  // namespace
}  // namespace rilo::p2p

namespace rilo::p2p {
namespace {

using namespace rilo::p2p::testing;

std::vector<std::string> hashes(const std::vector<state::Block>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) out.push_back(b.hash);
  return out;
}

// Two nodes on different branches meet; whichever dials, both end on the heavier one: the
// longer where every block has the floor difficulty, the shorter where its blocks came so fast
// that the difficulty climbed (a greeting's height alone would point the wrong way), and also
// when the branches share nothing but the chain id.
TEST(PeerNetwork, NodesOnDifferentBranchesConvergeOnTheHeavierOne) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> shared;  // blocks above a common genesis; none: two genesis blocks
    std::uint64_t light_extra, heavy_extra;
    bool light_dials;
    std::uint64_t heavy_spacing = 1000;  // seconds between the heavier branch's blocks
  };
  const std::vector<Case> cases = {
      {"fork, the lighter dials", 3, 2, 5, true},
      {"fork, the heavier dials", 3, 2, 5, false},
      {"fork one below the tip", 6, 1, 2, true},
      {"different genesis blocks", std::nullopt, 2, 6, true},
      // One second apart the difficulty doubles with each block: four outweigh six at the floor.
      {"heavier but shorter, the lighter dials", 0, 6, 4, true, 1},
      {"heavier but shorter, the heavier dials", 0, 6, 4, false, 1},
  };
  const std::uint64_t start = node::unix_time_now() - 200'000;
  for (const auto& c : cases) {
    NetworkNode light(node::testing::TEST_CHAIN_ID, true, 1);
    NetworkNode heavy(node::testing::TEST_CHAIN_ID, !c.shared.has_value(), 2);
    if (c.shared) {
      light.build_chain(*c.shared, 0, start);
      auto shared = runtime::testing::run_bounded(
          heavy.rt, heavy.node->accept_blocks(light.blocks(), node::OWN_ORIGIN));
      ASSERT_EQ(shared.stored, *c.shared + 1) << c.name;
    }
    light.build_chain(c.light_extra, 0, start + 50'000);
    heavy.build_chain(c.heavy_extra, 0, start + 50'000, c.heavy_spacing);
    ASSERT_GT(heavy.committed().cumulative_work, light.committed().cumulative_work) << c.name;
    ASSERT_NE(light.committed().tip_hash, heavy.committed().tip_hash);
    NetworkNode& dialler = c.light_dials ? light : heavy;
    NetworkNode& listener = c.light_dials ? heavy : light;
    listener.listen();
    dialler.dial(listener.address());

    const std::string heavy_tip = heavy.committed().tip_hash;
    EXPECT_TRUE(NetworkNode::eventually([&] { return light.committed().tip_hash == heavy_tip; }))
        << c.name;
    EXPECT_EQ(hashes(light.blocks()), hashes(heavy.blocks())) << c.name;
    EXPECT_EQ(heavy.committed().tip_hash, heavy_tip) << c.name << ": the heavier stays";
  }
}

}  // namespace
}  // namespace rilo::p2p
