/*
 * Feeds nodes competing branches of blocks and checks which chain they end on and what the switch
 * leaves behind. Branches are mined in advance on a copy of a chain state, then delivered one by
 * one or as a run. A View snapshot makes the outcome comparable in one step: after a won switch a
 * node must look like one that saw the winning chain alone, and after a refused branch or a failed
 * write it must look as it did before. Captured log lines show how a switch or refusal was
 * reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "../support/gossip_drain.hpp"
#include "../support/test_node.hpp"
#include "node/node_log.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::node {
namespace {

using testing::hash_of;
using testing::NodeFixture;
using testing::signed_transfer;
using testing::test_key;

using Txs = std::vector<wire::SignedTransaction>;

// Blocks on `base` mined for test_key(miner), block i carrying txs[i] (when given).
std::vector<state::Block> branch(state::ChainState base, std::uint8_t miner, std::size_t n,
                                 const std::vector<Txs>& txs = {}) {
  // `base` is the caller's state by value, so applying blocks here moves a private copy forward
  // and several branches can start from the same state.
  std::vector<state::Block> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(
        testing::next_block(base, test_key(miner).address, i < txs.size() ? txs[i] : Txs{}));
    // Makes sure the block took in the transactions meant for it; if one were left out, the tests
    // would compare chains other than those they describe.
    EXPECT_EQ(out.back().txs.size(), i < txs.size() ? txs[i].size() : 0u) << i;
    EXPECT_TRUE(base.apply_block(out.back()).ok());
  }
  return out;
}

// Every key and value of the node's store.
std::vector<std::pair<std::string, std::string>> store_contents(NodeFixture& node) {
  // The coroutine gets the node as a parameter and captures nothing, because captures live in the
  // lambda object and not in the coroutine frame.
  return node.run(
      [](Node& n) -> boost::asio::awaitable<std::vector<std::pair<std::string, std::string>>> {
        // The chain lock is taken before the keys are listed, so keys and values belong to the
        // same moment.
        auto chain = co_await n.locks_for_tests().chain();
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& key : chain->store.store().keys())
          out.emplace_back(key, chain->store.store().get(key).value().value_or(""));
        co_return out;
      }(*node));
}

// What RPC clients see of a node: its chain info, state, blocks, pending transactions, and the
// index lookups of `probes` (transaction hashes) and `addresses`.
struct View {
  std::string info;
  std::string state;
  std::vector<std::pair<std::string, std::string>> store;
  std::vector<std::string> pending;
  // One entry per probe, then one per address, in the order given; two views are comparable when
  // they were made with the same lists.
  std::vector<std::string> lookups;

  // Raw store contents take part, so a key that a switch leaves behind or forgets makes two views
  // differ even if the chain state agrees.
  bool operator==(const View&) const = default;
};

// GoogleTest calls this when a comparison fails. The store is cut down to its key count and the
// state is left out, so two unequal views can print alike.
void PrintTo(const View& v, std::ostream* os) {
  *os << v.info << " | " << v.store.size() << " stored keys | pending " << v.pending.size()
      << " | lookups";
  for (const auto& lookup : v.lookups) *os << ' ' << lookup;
}

View view_of(NodeFixture& node, const std::vector<std::string>& probes,
             const std::vector<std::string>& addresses) {
  View v;
  v.info = wire::json::to_compact(node.run(node->chain_info()));
  v.state = state::to_json(node.committed());
  v.store = store_contents(node);
  for (const auto& tx : node.pending()) v.pending.push_back(hash_of(tx));
  for (const auto& probe : probes) {
    // value() needs a probe that decodes to 32 bytes, which the transaction hashes used here do.
    auto found = node.run(node->confirmed_tx(wire::decode_hex32(probe).value()));
    // A transaction first in its block reads as the block's hash and "#0", an unknown one as "-";
    // a transaction mined in both branches therefore shows which branch is indexed.
    v.lookups.push_back(found ? found->block.hash + "#" + std::to_string(found->position) : "-");
  }
  for (const auto& address : addresses) {
    // Heights are joined in the order the node returns them, so blocks 2 and 1 would read "2,1,"
    // and a change of order counts as a difference.
    std::string heights;
    for (const auto& block : node.run(node->blocks_concerning(address, 100)))
      heights += std::to_string(block.header.height) + ",";
    v.lookups.push_back(address + ":" + heights);
  }
  return v;
}

// Turns the node's store into one whose blocks were written without undo records, by deleting
// those keys under the chain lock in one write.
void drop_undo_records(NodeFixture& node) {
  node.run([](Node& n) -> boost::asio::awaitable<void> {
    auto chain = co_await n.locks_for_tests().chain();
    std::vector<std::string> undo;
    // rfind from position 0 can match just at the start, which makes it a prefix test. The keys
    // are collected first and deleted after the loop.
    for (auto& key : chain->store.store().keys())
      if (key.rfind(UNDO_KEY_PREFIX, 0) == 0) undo.push_back(key);
    // Guards the scenario itself: with nothing to delete, the case would pass without testing an
    // old store.
    EXPECT_FALSE(undo.empty());
    EXPECT_TRUE(chain->store.store().write_synced({}, undo).ok());
  }(*node));
}

// Returns the log lines written while `action` runs; work that must be seen has to finish inside
// it.
std::vector<std::string> event_lines(const std::function<void()>& action) {
  std::vector<std::string> lines;
  set_event_log_sink([&](std::string_view line) { lines.emplace_back(line); });
  action();
  // The sink refers to the local `lines`, so it has to be gone before this function returns.
  set_event_log_sink({});
  return lines;
}

// Chain A (mined by key 1) holds t0 and t1; the heavier chain B (key 2) holds t0 only. t2
// follows t1 and t3 spends key 1's rewards on A: after B wins, t1 comes back, t2 stays and t3
// goes, exactly as on a node that only saw B and was offered t1, t2 and t3.
TEST(Reorganisation, TheHeavierBranchWinsInAnyOrderAndLeavesWhatItsOwnChainWould) {
  // t0, t1 and t2 carry nonces 0, 1 and 2 of the same key, so they can be mined or submitted in
  // that order alone.
  const auto t0 = signed_transfer(test_key(0), 0, test_key(3).address, 1000);
  const auto t1 = signed_transfer(test_key(0), 1, test_key(4).address, 2000);
  const auto t2 = signed_transfer(test_key(0), 2, test_key(5).address, 3000);
  const auto t3 = signed_transfer(test_key(1), 0, test_key(6).address, 4000);
  const std::vector<std::string> probes{hash_of(t0), hash_of(t1), hash_of(t2)};
  const std::vector<std::string> addresses{test_key(3).address, test_key(4).address,
                                           test_key(1).address};

  NodeFixture reference;
  // Fixtures start from the same genesis, which is why blocks mined on this one also fit the nodes
  // created in the loop below.
  const state::ChainState genesis = reference.committed();
  // t0 sits in the first block of both branches, so its lookup has to move from a[0] to b[0] when
  // B wins.
  const auto a = branch(genesis, 1, 2, {{t0}, {t1}});
  const auto b = branch(genesis, 2, 3, {{t0}});
  for (const auto& block : b) ASSERT_TRUE(stored(reference.accept(block)));
  for (const auto& tx : {t1, t2}) ASSERT_TRUE(reference.submit(tx).ok());
  // Key 1 mined nothing on B, so it has no rewards there for t3 to spend.
  ASSERT_FALSE(reference.submit(t3).ok());
  // Taken before the transactions are offered again; the loop keeps the same order, view first and
  // answers second.
  const View expected = view_of(reference, probes, addresses);
  // Offering each again: the known ones are answered with their hash, the rest refused.
  auto answers = [&](NodeFixture& n) {
    std::vector<std::string> out;
    for (const auto& tx : {t0, t1, t2, t3}) {
      auto answer = n.submit(tx);
      out.push_back(answer.ok() ? answer.value() : "refused: " + answer.error());
    }
    return out;
  };
  const auto expected_answers = answers(reference);

  struct Case {
    std::string name;
    std::vector<std::vector<state::Block>> deliveries;  // each one accept_blocks call
    bool old_store = false;                             // A written without undo records
  };
  // The second case also shuffles each run, with children ahead of their parents, so accept_blocks
  // has to find the order itself.
  const std::vector<Case> cases{
      {"B after A, one by one", {{a[0]}, {a[1]}, {b[0]}, {b[1]}, {b[2]}}},
      {"B after A as a run", {{a[1], a[0]}, {b[2], b[0], b[1]}}},
      {"interleaved", {{a[0]}, {b[0]}, {a[1]}, {b[1]}, {b[2]}}},
      {"B first, A ignored", {{b[0]}, {a[0]}, {b[1]}, {a[1]}, {b[2]}}},
      {"A from a store without undo records", {{a[0], a[1]}, {b[0], b[1], b[2]}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeFixture node;
    // Subscribed before the first delivery, so the count of announcements below covers the node's
    // whole run.
    auto gossip = node->gossip().subscribe();
    bool a_done = false;
    for (const auto& delivery : c.deliveries) {
      node.run(node->accept_blocks(delivery));
      // True once A is complete and leads. This is the moment when t2 and t3 are valid: t1 is
      // mined, so nonce 2 is next, and key 1 holds its rewards.
      if (!a_done && node.committed().tip_hash == a[1].hash) {
        a_done = true;
        for (const auto& tx : {t2, t3}) ASSERT_TRUE(node.submit(tx).ok());
        // Done while A is still the tip, so the coming switch must leave A without the help of
        // undo records.
        if (c.old_store) drop_undo_records(node);
      }
    }
    if (!a_done) {  // A never led: the pending transactions come as they came to the reference
      for (const auto& tx : {t1, t2}) ASSERT_TRUE(node.submit(tx).ok());
    }
    EXPECT_EQ(view_of(node, probes, addresses), expected);
    EXPECT_EQ(answers(node), expected_answers);
    EXPECT_TRUE(node.run(node->knows_block(b[0].hash)));
    // Drained after `answers` has offered t1 again, so the count of one also shows that a known
    // transaction is not announced twice.
    const auto announced = testing::drain_gossip(node, gossip);
    // t1 is announced once: where it left the chain with A, because it is pending again and
    // peers saw it only mined; otherwise when it was submitted.
    EXPECT_EQ(std::count(announced.begin(), announced.end(), "tx:" + hash_of(t1)), 1);
    if (a_done) {
      EXPECT_TRUE(node.run(node->knows_block(a[1].hash)));  // the old chain is kept aside
      auto tips = node.run(node->chain_tips());
      ASSERT_EQ(tips.size(), 2u);
      EXPECT_EQ(tips[0],
                (ChainTipEntry{3, b[2].hash, node.committed().cumulative_work, 0, "active"}));
      // The displaced chain is listed by its last block; its length 2 counts a[0] and a[1] above
      // the shared genesis.
      EXPECT_EQ(tips[1].hash, a[1].hash);
      EXPECT_EQ(tips[1].branch_length, 2u);
      EXPECT_EQ(tips[1].status, "valid-fork");
    }
  }
}

TEST(Reorganisation, EqualWorkKeepsTheFirstAndOneMoreBlockSwitches) {
  NodeFixture node;
  const state::ChainState genesis = node.committed();
  const auto a = branch(genesis, 1, 2);
  const auto b = branch(genesis, 2, 3);
  for (const auto& block : a) ASSERT_TRUE(stored(node.accept(block)));
  // b[0] has less work than A and b[1] brings B level; neither is enough to move the tip.
  for (int i = 0; i < 2; ++i) {
    auto kept = node.accept(b[i]);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->status, AcceptStatus::SideBranch);
    EXPECT_EQ(node.committed().tip_hash, a[1].hash);
  }
  auto tips = node.run(node->chain_tips());
  ASSERT_EQ(tips.size(), 2u);
  // Same work as the active tip and two blocks long. The status is "valid-headers" because B has
  // not been the active chain; a displaced chain gets "valid-fork" in the test above.
  EXPECT_EQ(tips[1], (ChainTipEntry{2, b[1].hash, tips[0].work, 2, "valid-headers"}));
  EXPECT_EQ(node.accept(b[1])->status, AcceptStatus::Ignored);  // kept already

  std::vector<std::string> lines = event_lines([&] { EXPECT_TRUE(stored(node.accept(b[2]))); });
  EXPECT_EQ(node.committed().tip_hash, b[2].hash);
  ASSERT_EQ(lines.size(), 1u);
  // Depth 2 is the number of A's blocks that leave, and fork height 0 is the shared genesis.
  // Hashes are logged by their first 16 characters.
  EXPECT_NE(
      lines[0].find("reorganisation: tip " + a[1].hash.substr(0, 16) + " at height 2 replaced by " +
                    b[2].hash.substr(0, 16) + " at height 3, depth 2, fork height 0"),
      std::string::npos)
      << lines[0];
}

// A branch delivered in one answer is weighed at its last block and taken over in one batch,
// even when it passes the tip's work halfway.
TEST(Reorganisation, ABranchInOneAnswerIsTakenOverInOneBatch) {
  NodeFixture node;
  const state::ChainState genesis = node.committed();
  const auto a = branch(genesis, 1, 2);
  // Five blocks against two: B passes A at b[2], so a switch made there would log height 3 and
  // need further batches for b[3] and b[4].
  const auto b = branch(genesis, 2, 5);
  node.run(node->accept_blocks(a));
  const auto writes = node.batches_written();
  AcceptRun run;
  const auto lines = event_lines([&] { run = node.run(node->accept_blocks(b)); });
  EXPECT_EQ(node.committed().tip_hash, b[4].hash);
  EXPECT_EQ(node.batches_written(), writes + 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("at height 5, depth 2"), std::string::npos) << lines[0];
  // The run counts one stored result for the whole branch, not one for each of its five blocks.
  EXPECT_EQ(run.stored, 1u);
  EXPECT_FALSE(run.unknown_parent);
  // A broken child leaves its parent weighed alone.
  auto c = branch(genesis, 3, 7);
  // The last block now names a parent nobody has, and is mined again because its header changed.
  // c[0] to c[5] remain, six blocks against B's five, so c[5] becomes the tip.
  c[6].header.prev_hash = std::string(64, '1');
  c[6] = ::rilo::testing::mined(c[6]);
  node.run(node->accept_blocks(c));
  EXPECT_EQ(node.committed().tip_hash, c[5].hash);
}

// Two nodes that each made their own genesis end on the heavier chain, like any other fork.
TEST(Reorganisation, AChainFromAnotherGenesisWinsWithMoreWork) {
  NodeFixture node;
  const auto own = branch(node.committed(), 1, 1);
  ASSERT_TRUE(stored(node.accept(own[0])));
  // This node gets the foreign genesis as its first block, so its view shows what remains when no
  // other genesis was ever there.
  NodeFixture reference(false);
  const auto genesis =
      state::ChainState::genesis_block(testing::TEST_CHAIN_ID, test_key(2).address, 1'700'000'000);
  ASSERT_TRUE(stored(reference.accept(genesis)));
  const auto theirs = branch(reference.committed(), 2, 2);
  for (const auto& block : theirs) ASSERT_TRUE(stored(reference.accept(block)));

  // The node holds two blocks, its genesis and own[0]. The foreign genesis alone is lighter,
  // theirs[0] draws level and theirs[1] tips the balance.
  EXPECT_EQ(node.accept(genesis)->status, AcceptStatus::SideBranch);
  EXPECT_EQ(node.accept(theirs[0])->status, AcceptStatus::SideBranch);  // equal work
  auto lines = event_lines([&] { EXPECT_TRUE(stored(node.accept(theirs[1]))); });
  EXPECT_EQ(view_of(node, {}, {test_key(0).address}),
            view_of(reference, {}, {test_key(0).address}));
  ASSERT_EQ(lines.size(), 1u);
  // Depth 2 includes the node's own genesis, which is replaced too; with no common block there is
  // no fork height to give.
  EXPECT_NE(lines[0].find("depth 2, fork height none (new genesis)"), std::string::npos)
      << lines[0];
}

TEST(Reorganisation, ABranchForkingDeeperThanTheLimitIsRefusedAndLogged) {
  NodeLimits limits;
  limits.max_reorg_depth = 2;
  NodeFixture node(true, std::nullopt, testing::TEST_CHAIN_ID, 1, limits);
  const state::ChainState genesis = node.committed();
  const auto a = branch(genesis, 1, 3);
  const auto b = branch(genesis, 2, 4);
  for (const auto& block : a) ASSERT_TRUE(stored(node.accept(block)));
  // The depth limit does not show yet: up to equal work the blocks are just kept aside, and the
  // refusal comes with b[3], which would make B the heavier chain.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(node.accept(b[i])->status, AcceptStatus::SideBranch);
  const View before = view_of(node, {}, {});
  // A placeholder, since the outcome is assigned inside the lambda and has to exist before it.
  AcceptOutcome refused = Accepted{};
  auto lines = event_lines([&] { refused = node.accept(b[3]); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "branch refused: it forks 3 blocks below the tip at height 3 (limit 2)");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("WARNING " + refused.error()), std::string::npos) << lines[0];
  EXPECT_EQ(view_of(node, {}, {}), before);
  // A refused branch is dropped from its first block on, not just the block that set off the
  // refusal.
  EXPECT_FALSE(node.run(node->knows_block(b[0].hash)));

  // A fork within the limit is taken.
  auto a_state = genesis;
  ASSERT_TRUE(a_state.apply_block(a[0]).ok());
  // C forks after a[0] at height 1, so two blocks leave, exactly the limit, and it reaches height
  // 4 against A's 3.
  const auto c = branch(a_state, 3, 3);
  for (const auto& block : c) (void)node.accept(block);
  EXPECT_EQ(node.committed().tip_hash, c[2].hash);
}

TEST(Reorganisation, ABranchWithAnInvalidBlockIsRefusedWholeAndChangesNothing) {
  NodeFixture node;
  const state::ChainState genesis = node.committed();
  const auto a = branch(genesis, 1, 2, {{signed_transfer(test_key(0), 0, test_key(3).address, 5)}});
  auto b = branch(genesis, 2, 3);
  // The middle block pays an address that does not decode; its child still links to it.
  b[1].header.miner_address = "rilo1bad";
  // Order matters: b[1] needs its final hash before b[2] can link to it, and b[2] is mined last
  // because its own header changes as well.
  b[1] = ::rilo::testing::mined(b[1]);
  b[2].header.prev_hash = b[1].hash;
  b[2] = ::rilo::testing::mined(b[2]);
  for (const auto& block : a) ASSERT_TRUE(stored(node.accept(block)));
  // A pending transaction with the nonce after the mined one, so the views also show whether the
  // pending list survives the refusal.
  ASSERT_TRUE(node.submit(signed_transfer(test_key(0), 1, test_key(4).address, 6)).ok());
  const View before = view_of(node, {}, {test_key(3).address});
  EXPECT_EQ(node.accept(b[0])->status, AcceptStatus::SideBranch);
  // The bad block is kept without complaint, because a side branch is not applied until it
  // outweighs the active chain.
  EXPECT_EQ(node.accept(b[1])->status, AcceptStatus::SideBranch);
  auto refused = node.accept(b[2]);
  ASSERT_FALSE(refused.ok());
  // The error speaks of b[1]'s miner address although b[2] was the block offered: the branch is
  // applied as a whole at that point.
  EXPECT_EQ(refused.error(),
            "block apply failed: block validation error: invalid miner rilo1 address");
  EXPECT_EQ(view_of(node, {}, {test_key(3).address}), before);
  // b[0] is forgotten along with the others, though nothing was wrong with it.
  for (const auto& block : b) EXPECT_FALSE(node.run(node->knows_block(block.hash)));
  EXPECT_EQ(node.run(node->chain_tips()).size(), 1u);
}

TEST(Reorganisation, AFailedWriteLeavesTheOldChainAndACompletedOneOpensToTheNew) {
  const state::ChainState genesis = NodeFixture().committed();
  const auto a = branch(genesis, 1, 2);
  const auto b = branch(genesis, 2, 3);
  // Closes the node and opens its directory again, so the state returned comes from disk and not
  // from the node's memory.
  auto reopened = [](NodeFixture& node) {
    node.close();
    return PersistentChain::open(node.dir.str(), testing::TEST_CHAIN_ID, std::nullopt)
        .value()
        .state();
  };
  for (const bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failed write" : "completed");
    NodeFixture node;
    for (const auto& block : a) ASSERT_TRUE(stored(node.accept(block)));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(node.accept(b[i])->status, AcceptStatus::SideBranch);
    const View before = view_of(node, {}, {});
    if (fail) {
      // Set after A and the first two B blocks are in, so the write that fails is the one for the
      // switch.
      node.fail_store_writes_with("disk full");
      auto failed = node.accept(b[2]);
      ASSERT_FALSE(failed.ok());
      EXPECT_EQ(failed.error(), "disk full");
      EXPECT_EQ(view_of(node, {}, {}), before);
      // The write failed, not the branch: it is still kept and wins once the store takes it.
      node.fail_store_writes_with(std::nullopt);
      EXPECT_TRUE(node.run(node->knows_block(b[1].hash)));
      // Read before `reopened` closes the node; inside the comparison the order of the two calls
      // would not be fixed.
      const state::ChainState old_chain = node.committed();
      EXPECT_EQ(state::to_json(reopened(node)), state::to_json(old_chain));
    } else {
      ASSERT_TRUE(stored(node.accept(b[2])));
      const state::ChainState new_chain = node.committed();
      EXPECT_EQ(new_chain.tip_hash, b[2].hash);
      // The state built in memory by the switch and the one loaded from the store must be the
      // same, down to their JSON.
      EXPECT_EQ(state::to_json(reopened(node)), state::to_json(new_chain));
    }
  }
}

}  // namespace
}  // namespace rilo::node
