/*
 * Checks how a node admits transactions to its mempool: what is refused and with which text, what
 * goes out on gossip, and how accepted blocks take transactions out again. With a NodeFixture,
 * submit() runs admission, extend() or accept_block() moves the chain, and pending(), committed()
 * and the drained gossip show the result. The order of submissions matters, because the nonce
 * expected from a sender counts what it already has pending. The concurrency tests use coroutines
 * and the node's own locks to check that trial and append are one step.
 */
#include "node/mempool.hpp"

#include <gtest/gtest.h>

#include "../support/gossip_drain.hpp"
#include "../support/test_node.hpp"
#include "runtime/task.hpp"

namespace rilo::node {
namespace {

namespace asio = boost::asio;
using testing::drain_gossip;
using testing::hash_of;
using testing::NodeFixture;
using testing::signed_transfer;
using testing::test_key;

constexpr u128 ONE_RILO = 1'000'000'000'000;

TEST(SubmitTx, DuplicateKeepsOneCopyAndOneAnnouncement) {
  NodeFixture node;
  // Subscribed before the first submission, so the drain at the end would also show a second
  // announcement.
  auto rx = node->gossip().subscribe();
  auto tx = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  auto first = node.submit(tx);
  auto second = node.submit(tx);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value(), hash_of(tx));
  EXPECT_EQ(second.value(), first.value());
  EXPECT_EQ(node.pending(), std::vector<wire::SignedTransaction>{tx});
  EXPECT_EQ(drain_gossip(node, rx), std::vector<std::string>{"tx:" + hash_of(tx)});
}

// The first submission alone decides about the announcement: the hash is known afterwards, so
// asking for one on the duplicate succeeds without sending anything.
TEST(SubmitTx, UnannouncedSubmissionIsNotAnnouncedNorItsLaterDuplicate) {
  NodeFixture node;
  auto rx = node->gossip().subscribe();
  auto tx = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  ASSERT_TRUE(node.submit(tx, false).ok());
  ASSERT_TRUE(node.submit(tx, true).ok());
  EXPECT_TRUE(drain_gossip(node, rx).empty());
  EXPECT_EQ(node.pending().size(), 1u);
}

// With relay off, what arrives from a peer (origin other than OWN_ORIGIN) is kept but not
// passed on; the node's own submissions and blocks are still announced.
TEST(Relay, PeerItemsArePassedOnOnlyWhileRelayIsOn) {
  constexpr GossipOrigin PEER = 5;
  for (bool relay : {true, false}) {
    SCOPED_TRACE(relay ? "relay on" : "relay off");
    NodeLimits limits;
    limits.relay = relay;
    NodeFixture node(true, std::nullopt, testing::TEST_CHAIN_ID, 1, limits);
    auto rx = node->gossip().subscribe();
    auto own_tx = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
    // Nonce 1 is valid only once own_tx with nonce 0 is pending, so the two submissions below must
    // keep their order.
    auto peer_tx = signed_transfer(test_key(0), 1, test_key(1).address, ONE_RILO);
    ASSERT_TRUE(node.submit(own_tx).ok());
    ASSERT_TRUE(node.run(node->submit_tx(peer_tx, true, PEER)).ok());

    // The peer blocks carry no transactions, so both transfers are still pending at the end. Each
    // block is built on committed(), so the second can be made only after the first was accepted.
    // One goes through accept_block and the other through accept_blocks, to cover both paths.
    auto one = testing::next_block(node.committed(), node->miner_address(), {});
    ASSERT_TRUE(node.run(node->accept_block(one, BlockSource::Peer, PEER)).ok());
    auto two = testing::next_block(node.committed(), node->miner_address(), {});
    ASSERT_EQ(node.run(node->accept_blocks({two}, PEER)).stored, 1u);
    node.extend();  // the node's own block (height 3)

    std::vector<std::string> expected = {"tx:" + hash_of(own_tx)};
    // With relay off the list is just own_tx and block:3, though all three blocks are stored and
    // peer_tx is pending.
    if (relay) expected.insert(expected.end(), {"tx:" + hash_of(peer_tx), "block:1", "block:2"});
    expected.push_back("block:3");
    EXPECT_EQ(drain_gossip(node, rx), expected);
    EXPECT_EQ(node.committed().height, 3u);
    EXPECT_EQ(node.pending().size(), 2u);
  }
}

TEST(SubmitTx, NonceOrder) {
  struct Case {
    std::vector<std::uint64_t> nonces;
    std::vector<std::string> outcomes;  // "ok" or the error text
  };
  // A refused nonce does not advance the expected one. In the last case 0 is admitted, 2 is
  // refused because 1 is expected, and 1 still fits afterwards.
  const Case cases[] = {
      {{0, 1}, {"ok", "ok"}},
      {{1, 0}, {"invalid nonce: expected 0, got 1", "ok"}},
      {{0, 0}, {"ok", "ok"}},  // the same transaction twice is a duplicate, not a conflict
      {{0, 2, 1}, {"ok", "invalid nonce: expected 1, got 2", "ok"}},
  };
  for (const auto& c : cases) {
    // A new node for each case, so the expected nonce starts at 0 again.
    NodeFixture node;
    std::vector<std::string> outcomes;
    for (auto nonce : c.nonces) {
      auto r = node.submit(signed_transfer(test_key(0), nonce, test_key(1).address, ONE_RILO));
      outcomes.push_back(r.ok() ? "ok" : r.error());
    }
    EXPECT_EQ(outcomes, c.outcomes);
  }
}

TEST(SubmitTx, ConflictingTransactionIsRefused) {
  NodeFixture node;
  ASSERT_TRUE(node.submit(signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO)).ok());
  // Same sender and nonce but another recipient gives another hash, so this is not taken for a
  // duplicate. It reaches the nonce check, where the pending transfer has already raised the
  // expected nonce to 1.
  auto conflict = node.submit(signed_transfer(test_key(0), 0, test_key(2).address, ONE_RILO));
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error(), "invalid nonce: expected 1, got 0");
  EXPECT_EQ(node.pending().size(), 1u);
}

TEST(SubmitTx, RefusalRecordsNothing) {
  NodeFixture node;
  auto too_much = signed_transfer(test_key(0), 0, test_key(1).address, 9 * ONE_RILO);
  // The need is the amount plus the fee: 9000000000000 + 100000000 = 9000100000000, against the 8
  // ONE_RILO that test_key(0) starts with.
  const std::string expected = "insufficient balance: have 8000000000000, need 9000100000000";
  for (int attempt = 0; attempt < 2; ++attempt) {  // evaluated again, not taken as seen
    auto r = node.submit(too_much);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), expected);
  }
  EXPECT_TRUE(node.pending().empty());
  // Signature and hash faults are refusals too.
  auto forged = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  // A signature by the right key over different content (nonce 1 instead of 0). It is well formed,
  // so only verifying it against this transaction can refuse it.
  forged.signature_hex =
      signed_transfer(test_key(0), 1, test_key(1).address, ONE_RILO).signature_hex;
  auto r = node.submit(forged);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "invalid ML-DSA-65 signature");
  auto unreadable = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  std::get<wire::Transfer>(unreadable.payload).amount_pulse = "1x";
  r = node.submit(unreadable);
  ASSERT_FALSE(r.ok());
  // A find at position 0 is a prefix test; the rest of the text is left open.
  EXPECT_EQ(r.error().rfind("invalid decimal u128 field: ", 0), 0u) << r.error();
  EXPECT_TRUE(node.pending().empty());
}

// A mined transaction leaves the mempool but its hash stays known, so sending it again returns the
// hash and adds nothing. That memory is not stored: after a restart the same transaction goes
// through the checks and fails on its used nonce.
TEST(SubmitTx, MinedTransactionIsSeenUntilRestart) {
  auto tx = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  {
    NodeFixture node;
    ASSERT_TRUE(node.submit(tx).ok());
    node.extend({tx});
    EXPECT_TRUE(node.pending().empty());
    auto again = node.submit(tx);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), hash_of(tx));
    EXPECT_TRUE(node.pending().empty());
    // Restart on the same store: the hash is no longer known, the nonce is used.
    node.rt.stop();
    // The path is copied out before the fixture is closed, and the fixture is closed before a
    // second node opens the same directory.
    auto data_dir = node.dir.str();
    node.close();
    auto restarted =
        Node::create({data_dir, testing::TEST_CHAIN_ID, testing::seed_hex(1), {}, true, false});
    ASSERT_TRUE(restarted.ok()) << restarted.error();
    // The fixture's runtime was stopped above, so the restarted node needs one of its own.
    runtime::Runtime rt(1);
    rt.start();
    auto r = runtime::testing::run_bounded(rt, (*restarted)->submit_tx(tx, true));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "invalid nonce: expected 1, got 0");
  }
}

TEST(PendingNonce, CountsOnlyTheMempool) {
  NodeFixture node;
  auto a0 = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  auto a1 = signed_transfer(test_key(0), 1, test_key(1).address, ONE_RILO);
  ASSERT_TRUE(node.submit(a0).ok());
  ASSERT_TRUE(node.submit(a1).ok());
  EXPECT_EQ(node.run(node->pending_nonce(test_key(0).address)), 2u);
  EXPECT_EQ(node.run(node->pending_nonce(test_key(1).address)), 0u);
  node.extend({a0, a1});
  EXPECT_EQ(node.committed().get_nonce(test_key(0).address), 2u);
  // Once both transfers are mined nothing is pending and the answer falls back to 0, although the
  // committed nonce is 2. A caller must not take this 0 for the account's next nonce.
  EXPECT_EQ(node.run(node->pending_nonce(test_key(0).address)), 0u);
}

TEST(PendingNonce, ChannelStepsCountForTheSignerOfTheirKey) {
  wire::SignedTransaction close;
  close.nonce = 4;
  close.payload = wire::CloseChannel{std::string(64, 'a'), std::string(64, 'b'), 1, "100000000"};
  close.public_key_hex = wire::to_hex(test_key(2).public_key);
  // Copied from close, so it carries the same public key; a refund payload names no sender of its
  // own.
  wire::SignedTransaction refund = close;
  refund.nonce = 5;
  refund.payload = wire::RefundChannel{std::string(64, 'a'), "100000000"};
  wire::SignedTransaction keyless = refund;
  keyless.nonce = 9;
  keyless.public_key_hex = "abc";  // odd length: no sender
  wire::SignedTransaction transfer;
  transfer.nonce = 7;
  transfer.payload = wire::Transfer{test_key(1).address, test_key(2).address, "1", "100000000"};
  transfer.public_key_hex = wire::to_hex(test_key(2).public_key);  // the payload's sender counts
  const std::vector<wire::SignedTransaction> pending{close, refund, keyless, transfer};
  // The result is the highest matching nonce plus one. Key 2 signs the close (4) and the refund
  // (5), giving 6; counting the keyless entry would give 10, and crediting it with the transfer
  // would give 8. Key 1 is the transfer's payload sender, so 7 gives 8. Key 0 appears nowhere and
  // gets 0.
  EXPECT_EQ(pending_nonce_in(pending, test_key(2).address), 6u);
  EXPECT_EQ(pending_nonce_in(pending, test_key(1).address), 8u);
  EXPECT_EQ(pending_nonce_in(pending, test_key(0).address), 0u);
}

TEST(Acceptance, StoredBlockPrunesItsTransactionsKeepingTheOrderOfTheRest) {
  NodeFixture node;
  std::vector<wire::SignedTransaction> txs;
  for (std::uint64_t n = 0; n < 5; ++n) {
    // Five transfers of a tenth stay far below the sender's balance, so none is refused for lack
    // of funds.
    txs.push_back(signed_transfer(test_key(0), n, test_key(1).address, ONE_RILO / 10));
    ASSERT_TRUE(node.submit(txs.back()).ok());
  }
  node.extend({});  // no transactions: the mempool is untouched
  EXPECT_EQ(node.pending(), txs);
  node.extend({txs[0], txs[1]});
  EXPECT_EQ(node.pending(), (std::vector<wire::SignedTransaction>{txs[2], txs[3], txs[4]}));
}

// The fault this guards against: admission released its locks after the trial and appended
// later, so a block accepted in between could not prune the transaction, and a conflicting one
// could be admitted too. The test takes the mempool lock right after admission gives it up and
// checks the transaction is already there.
asio::awaitable<bool> appended_before_release(Node& shared, wire::SignedTransaction tx) {
  // Holding this lock stops admission just before it can use the mempool, which makes the order of
  // events below certain.
  auto held = co_await shared.locks_for_tests().mempool();
  const auto executor = co_await asio::this_coro::executor;
  // The coroutine takes what it needs as parameters, which live in its frame. Captures would live
  // in the lambda object, which is gone once this statement ends.
  runtime::spawn_detached(executor,
                          [](Node& s, wire::SignedTransaction t) -> asio::awaitable<void> {
                            (void)co_await s.submit_tx(std::move(t), false);
                          }(shared, tx));
  // Admission has taken the chain lock and queues for the mempool lock behind us.
  while (shared.locks_for_tests().mempool_waiting() == 0)
    co_await runtime::sleep_for(std::chrono::milliseconds(1));
  held.release();
  // First in line again: we get the lock as soon as admission gives it up.
  auto after = co_await shared.locks_for_tests().mempool();
  // If the append came after the release, the mempool would still be empty here. The size is
  // tested first, so the index is valid.
  co_return after->size() == 1 && after->transactions()[0] == tx;
}

TEST(SubmitTx, TransactionIsInTheMempoolWhenAdmissionReleasesItsLocks) {
  NodeFixture node;
  auto tx = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  EXPECT_TRUE(node.run(appended_before_release(*node, tx)));
}

TEST(SubmitTx, ConcurrentConflictingSubmissionsAdmitOnlyOne) {
  NodeFixture node;
  // Three transfers with the same sender and nonce 0 but different recipients, so at most one can
  // be valid.
  std::vector<wire::SignedTransaction> rivals;
  for (std::uint8_t k = 1; k <= 3; ++k)
    rivals.push_back(signed_transfer(test_key(0), 0, test_key(k).address, ONE_RILO));
  auto admitted =
      node.run([](Node& s, std::vector<wire::SignedTransaction> txs) -> asio::awaitable<int> {
        // The spawned coroutines hold references to these counters, so this frame must not end
        // before done has reached the number of transactions.
        std::atomic<int> done{0}, ok{0};
        auto ex = co_await asio::this_coro::executor;
        for (auto& tx : txs) {
          runtime::spawn_detached(ex,
                                  [](Node& s, wire::SignedTransaction t, std::atomic<int>& done,
                                     std::atomic<int>& ok) -> asio::awaitable<void> {
                                    auto outcome = co_await s.submit_tx(std::move(t), true);
                                    // ok is raised before done, so once done is complete the value
                                    // of ok is final.
                                    if (outcome.ok()) ++ok;
                                    ++done;
                                  }(s, tx, done, ok));
        }
        while (done.load() != static_cast<int>(txs.size()))
          co_await runtime::sleep_for(std::chrono::milliseconds(1));
        co_return ok.load();
      }(*node, rivals));
  EXPECT_EQ(admitted, 1);
  EXPECT_EQ(node.pending().size(), 1u);
}

// The trial view must give exactly the answers of a full replay on every admission.
TEST(SubmitTx, TrialViewAnswersLikeAFullReplay) {
  // Two nodes get the same submissions and the same block; only the second has its trial view
  // switched off.
  NodeFixture cached, replaying;
  replaying.run([](Node& s) -> asio::awaitable<void> {
    auto pool = co_await s.locks_for_tests().mempool();
    pool->set_trial_view_enabled(false);
  }(*replaying));

  std::vector<wire::SignedTransaction> sent;
  auto tx = [&](std::uint64_t nonce, std::uint8_t to, u128 amount) {
    sent.push_back(signed_transfer(test_key(0), nonce, test_key(to).address, amount));
    return sent.back();
  };
  auto from1 = [&](std::uint64_t nonce, u128 amount) {
    return signed_transfer(test_key(1), nonce, test_key(2).address, amount);
  };
  // Mixes good and bad steps: the fourth reuses nonce 1, the sixth jumps to nonce 3, and the
  // seventh asks for 7 ONE_RILO when test_key(0) has less than 5 left after sending 2 and 1 and
  // paying fees.
  std::vector<wire::SignedTransaction> script{
      tx(0, 1, 2 * ONE_RILO), from1(0, ONE_RILO),     tx(1, 2, ONE_RILO),
      tx(1, 3, ONE_RILO),     from1(1, 2 * ONE_RILO), tx(3, 1, 1),
      tx(2, 1, 7 * ONE_RILO), tx(2, 1, ONE_RILO),     from1(1, ONE_RILO / 2)};
  std::vector<std::string> a, b;
  for (std::size_t i = 0; i < script.size(); ++i) {
    auto ra = cached.submit(script[i]);
    auto rb = replaying.submit(script[i]);
    a.push_back(ra.ok() ? ra.value() : ra.error());
    b.push_back(rb.ok() ? rb.value() : rb.error());
    if (i == 4) {
      // A block with the first transaction only: the view must follow the new tip.
      auto block = testing::next_block(cached.committed(), cached->miner_address(), {script[0]});
      // Both nodes must take the very same block, otherwise they would stand on different tips and
      // their answers could not be compared.
      ASSERT_TRUE(cached.accept(block).ok());
      ASSERT_TRUE(replaying.accept(block).ok());
    }
  }
  // The lists hold the hash or the error text, so the reason for a refusal must agree too, not
  // just the refusal.
  EXPECT_EQ(a, b);
  EXPECT_EQ(cached.pending(), replaying.pending());
}

}  // namespace
}  // namespace rilo::node
