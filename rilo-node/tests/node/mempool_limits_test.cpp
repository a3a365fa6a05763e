/*
 * Drives a node's mempool against its configured limits: pool size, pending transactions per
 * sender, age and block bytes. Each test sets the limit it studies in NodeLimits, builds a
 * LimitedNode with funded senders and a clock set by hand, submits payments and compares what is
 * left pending, order included. Nonces tie the cases together, since a sender's later payment is
 * useless once an earlier one is gone.
 */
#include <gtest/gtest.h>

#include "../support/test_node.hpp"
#include "rilo/state/block_json_size.hpp"

namespace rilo::node {
namespace {

using testing::NodeFixture;
using testing::signed_transfer;
using testing::test_key;

constexpr std::uint64_t NOW = 1'795'000'000;

// A node with these limits, its clock at NOW, and test_key(1..3) funded by test_key(0) (whose
// next nonce is then 3).
struct LimitedNode {
  // The clock callback holds this object's address, so a LimitedNode has to stay where it was
  // built.
  explicit LimitedNode(NodeLimits limits)
      : node(true, std::nullopt, testing::TEST_CHAIN_ID, 1, limits) {
    node->set_clock_for_tests([this] { return now; });
    std::vector<wire::SignedTransaction> funding;
    for (std::uint8_t k = 1; k <= 3; ++k) {
      funding.push_back(signed_transfer(test_key(0), k - 1, test_key(k).address, 10'000'000'000));
    }
    // The funding block is dated before NOW, leaving room for later blocks at NOW - 30 and NOW.
    node.extend(std::move(funding), NOW - 60);
  }
  std::vector<std::string> pending_hashes() {
    std::vector<std::string> out;
    for (const auto& tx : node.pending()) out.push_back(testing::hash_of(tx));
    return out;
  }
  // Declared before the node and so destroyed after it, because the node's clock reads this value.
  // Tests move time by assigning to it.
  std::uint64_t now = NOW;
  NodeFixture node;
};

// The amount and recipient are fixed, so payments differ only in sender, nonce and fee, the things
// the limits look at.
wire::SignedTransaction payment(std::uint8_t from, std::uint64_t nonce, u128 fee) {
  return signed_transfer(test_key(from), nonce, test_key(0).address, 1000, fee);
}

TEST(MempoolLimits, FullPoolEvictsTheLowestFeeAndRefusesLowerOnes) {
  NodeLimits limits;
  limits.mempool_max_count = 3;
  LimitedNode limited(limits);
  auto& node = limited.node;
  const auto high = payment(1, 0, 300'000'000);
  const auto low = payment(2, 0, 100'000'000);
  const auto mid = payment(3, 0, 200'000'000);
  for (const auto& tx : {high, low, mid}) ASSERT_TRUE(node.submit(tx).ok());

  // The pool is full with fees of 300, 100 and 200 million, so 150 million pushes out the 100
  // million one and joins at the end.
  const auto better = payment(0, 3, 150'000'000);
  ASSERT_TRUE(node.submit(better).ok());
  EXPECT_EQ(limited.pending_hashes(),
            (std::vector<std::string>{testing::hash_of(high), testing::hash_of(mid),
                                      testing::hash_of(better)}));
  // The lowest fee kept is now 150 million. An equal fee is not enough: the newcomer must pay
  // more.
  auto refused = node.submit(payment(1, 1, 150'000'000));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "mempool full: fee not above the lowest kept (150000000 pulse)");
  EXPECT_EQ(node.pending().size(), 3u);
  // The evicted one was forgotten: once there is room it is admitted again.
  node.extend(node.pending(), NOW - 30);
  EXPECT_TRUE(node.submit(low).ok());
}

// A sender's chain of pending transactions ends at its cap, and in a pool too small to hold
// more than its own earlier ones (whose eviction would strand the newcomer).
TEST(MempoolLimits, SenderMayChainOnlySoMany) {
  struct Case {
    const char* what;
    std::size_t per_sender;
    std::size_t pool;
    u128 fee;
    std::string refusal;
    bool others_admitted;
  };
  const std::string sender = test_key(1).address;
  // Each case leaves the other limit far away, a pool of 50,000 or a cap of 64, so that only the
  // limit under test can cause the refusal.
  const std::vector<Case> cases = {
      {"the sender's cap", 2, 50'000, 100'000'000,
       "too many pending transactions from " + sender + " (limit 2)", true},
      {"a pool holding only its earlier ones", 64, 2, 900'000'000,
       "mempool full: only earlier transactions of " + sender + " are pending", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NodeLimits limits;
    limits.max_pending_per_sender = c.per_sender;
    limits.mempool_max_count = c.pool;
    LimitedNode limited(limits);
    auto& node = limited.node;
    ASSERT_TRUE(node.submit(payment(1, 0, 100'000'000)).ok());
    ASSERT_TRUE(node.submit(payment(1, 1, 100'000'000)).ok());
    // In the second case the fee is nine times that of the pending ones, so the refusal cannot be
    // about the fee.
    auto refused = node.submit(payment(1, 2, c.fee));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), c.refusal);
    EXPECT_EQ(node.pending().size(), 2u);
    // In the second case another sender's payment at the same fee would be refused as well, the
    // pool being full and its fee no higher than the lowest.
    if (c.others_admitted) {
      EXPECT_TRUE(node.submit(payment(2, 0, 100'000'000)).ok());
    }
  }
}

TEST(MempoolLimits, OldTransactionsExpire) {
  NodeLimits limits;
  limits.mempool_expiry_secs = 600;
  LimitedNode limited(limits);
  auto& node = limited.node;
  const auto old = payment(1, 0, 100'000'000);
  ASSERT_TRUE(node.submit(old).ok());
  limited.now = NOW + 599;
  const auto young = payment(2, 0, 100'000'000);
  ASSERT_TRUE(node.submit(young).ok());
  EXPECT_EQ(node.pending().size(), 2u);
  // The older payment is now exactly 600 seconds old, which already counts as expired, while the
  // younger one has waited a single second.
  limited.now = NOW + 600;
  auto block = node.run(node->block_template(test_key(0).address, limited.now));
  ASSERT_TRUE(block.ok()) << block.error();
  ASSERT_EQ(block->txs.size(), 1u);
  EXPECT_EQ(testing::hash_of(block->txs[0]), testing::hash_of(young));
  // The expired payment has left the pool itself and was not merely skipped for the template.
  EXPECT_EQ(limited.pending_hashes(), std::vector<std::string>{testing::hash_of(young)});
  EXPECT_TRUE(node.submit(old).ok());  // forgotten, so it may come again
}

// A transaction evicted for a higher fee takes its sender's later ones along (they could never
// be mined without it), and they count towards the room made; a newcomer never pushes out what
// it builds on itself.
TEST(MempoolLimits, EvictionTakesTheSendersLaterTransactionsAlong) {
  constexpr u128 FEE = 100'000'000;
  const auto first = payment(1, 0, FEE);
  const auto second = payment(1, 1, 3 * FEE);
  const auto other = payment(2, 0, 2 * FEE);
  const auto better = payment(3, 0, 2 * FEE + 1);
  const auto rich = payment(2, 0, 5 * FEE);
  const auto also_rich = payment(3, 0, 5 * FEE);
  const auto richer_second = payment(1, 1, 6 * FEE);
  struct Case {
    const char* what;
    std::vector<wire::SignedTransaction> pool;
    wire::SignedTransaction newcomer;
    std::string refusal;  // empty: admitted
    std::vector<wire::SignedTransaction> pending;
  };
  // In the first case the newcomer evicts the fee of 1 and, with it, the same sender's 3, although
  // 3 is more than the newcomer pays. In the second its own predecessor is spared, so the lowest
  // fee to beat is 5, and 2 is too little. In the third 6 beats 5, and of the two equal fees the
  // one admitted later goes.
  const std::vector<Case> cases = {
      {"the lowest fee goes with its sender's later one",
       {first, second, other},
       better,
       "",
       {other, better}},
      {"a newcomer's own earlier one is not its victim",
       {first, rich, also_rich},
       payment(1, 1, 2 * FEE),
       "mempool full: fee not above the lowest kept (500000000 pulse)",
       {first, rich, also_rich}},
      {"room is made elsewhere",
       {first, rich, also_rich},
       richer_second,
       "",
       {first, rich, richer_second}},
  };
  NodeLimits limits;
  limits.mempool_max_count = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LimitedNode limited(limits);
    auto& node = limited.node;
    for (const auto& tx : c.pool) ASSERT_TRUE(node.submit(tx).ok());
    auto admitted = node.submit(c.newcomer);
    EXPECT_EQ(admitted.ok() ? "" : admitted.error(), c.refusal);
    std::vector<std::string> expected;
    for (const auto& tx : c.pending) expected.push_back(testing::hash_of(tx));
    EXPECT_EQ(limited.pending_hashes(), expected);
  }

  // Evicted ones are forgotten, so the chain may come again, in order.
  LimitedNode limited(limits);
  auto& node = limited.node;
  for (const auto& tx : {first, second, other, better}) ASSERT_TRUE(node.submit(tx).ok());
  EXPECT_TRUE(node.submit(first).ok());
  // The first payment took the free third place. This one finds the pool full and, its own
  // predecessor being spared, evicts the other sender's fee of 2 with its 3.
  EXPECT_TRUE(node.submit(second).ok());
  EXPECT_EQ(limited.pending_hashes(),
            (std::vector<std::string>{testing::hash_of(better), testing::hash_of(first),
                                      testing::hash_of(second)}));
}

// An expired transaction takes its sender's later ones along, however young they are.
TEST(MempoolLimits, ExpiryTakesTheSendersLaterTransactionsAlong) {
  NodeLimits limits;
  limits.mempool_expiry_secs = 600;
  LimitedNode limited(limits);
  auto& node = limited.node;
  ASSERT_TRUE(node.submit(payment(1, 0, 100'000'000)).ok());
  limited.now = NOW + 500;
  ASSERT_TRUE(node.submit(payment(1, 1, 100'000'000)).ok());
  const auto young = payment(2, 0, 100'000'000);
  ASSERT_TRUE(node.submit(young).ok());
  // The ages are now 600 seconds for the sender's first payment and 100 for its second. The second
  // goes only because it needs the first; the other sender's payment, equally young, stays.
  limited.now = NOW + 600;
  const auto block = node.run(node->block_template(test_key(0).address, limited.now));
  ASSERT_TRUE(block.ok()) << block.error();
  EXPECT_EQ(limited.pending_hashes(), std::vector<std::string>{testing::hash_of(young)});
}

TEST(MempoolLimits, OwnBlocksStayWithinTheByteBudget) {
  const auto one = payment(0, 3, 100'000'000);
  NodeLimits probe;
  LimitedNode sizing(probe);
  // A separate node measures an empty block, since the byte budget has to be known before the
  // limited node is built.
  auto empty = sizing.node.run(sizing.node->block_template(test_key(0).address, NOW)).value();
  NodeLimits limits;
  // Room for an empty block and three payments. The 100 spare bytes take up small differences in
  // length and are too few for a fourth payment.
  limits.max_block_bytes = state::block_json_size(empty) + 3 * state::tx_json_size(one) + 100;
  LimitedNode limited(limits);
  auto& node = limited.node;
  // Ten payments with nonces 3 to 12, starting at 3 because the funding used 0 to 2.
  for (std::uint64_t nonce = 3; nonce < 13; ++nonce) {
    ASSERT_TRUE(node.submit(payment(0, nonce, 100'000'000)).ok());
  }
  auto mined = node.run(node->mine_and_accept_block(node.rt.blocking_executor()));
  ASSERT_TRUE(mined.ok()) << mined.error();
  EXPECT_LE(state::block_json_size(*mined), limits.max_block_bytes);
  EXPECT_EQ(mined->txs.size(), 3u);
  // The seven payments that did not fit stay pending for later blocks.
  EXPECT_EQ(node.pending().size(), 7u);
}

}  // namespace
}  // namespace rilo::node
