#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "../support/test_node.hpp"
#include "node/hash_chain_cache.hpp"
#include "rilo/crypto/keccak.hpp"
#include "runtime/task.hpp"

namespace rilo::node {
namespace {

using testing::NodeFixture;
using testing::test_key;

constexpr u128 FEE = 100'000'000;

wire::SignedTransaction signed_by(const crypto::KeyPair& key, std::uint64_t nonce,
                                  wire::TxPayload payload) {
  wire::SignedTransaction tx;
  tx.chain_id = testing::TEST_CHAIN_ID;
  tx.nonce = nonce;
  tx.payload = std::move(payload);
  tx.public_key_hex = wire::to_hex(key.public_key);
  auto preimage = wire::signing_preimage(tx).value();
  tx.signature_hex = wire::to_hex(crypto::sign_message(preimage, key.secret_key).value());
  return tx;
}

Hash32 keccak_times(Hash32 h, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) h = crypto::keccak_256(h);
  return h;
}

// A channel from test_key(0) to test_key(1) whose root is `length` hashes above the seed, open
// on the node's committed chain; close(steps) is the recipient's close revealing `steps`.
struct TestChannel {
  TestChannel(NodeFixture& node, std::uint32_t max_steps, u128 unit_price, std::uint32_t length)
      : root(keccak_times(seed, length)), length(length) {
    const auto& from = test_key(0);
    const auto& to = test_key(1);
    node.extend({signed_by(
        from, 0,
        wire::OpenChannel{from.address, to.address, wire::format_u128(unit_price * max_steps),
                          wire::to_hex(root), max_steps, wire::format_u128(unit_price),
                          4'000'000'000, wire::format_u128(FEE)})});
    id = wire::to_hex(
        wire::derive_channel_id(testing::TEST_CHAIN_ID, from.address, to.address, 0, root).value());
  }
  wire::SignedTransaction close(std::uint32_t steps) const {
    return close_revealing(wire::to_hex(keccak_times(seed, length - steps)), steps);
  }
  wire::SignedTransaction close_revealing(std::string preimage_hex, std::uint32_t steps) const {
    return signed_by(
        test_key(1), 0,
        wire::CloseChannel{id, std::move(preimage_hex), steps, wire::format_u128(FEE)});
  }

  Hash32 seed{};
  Hash32 root;
  std::uint32_t length;
  std::string id;
};

TEST(HashChainCache, RemembersBothAnswersAndDropsTheOldest) {
  Hash32 seed{};
  const Hash32 root = keccak_times(seed, 3);
  HashChainCache cache(2);
  EXPECT_FALSE(cache.known(root, seed, 3));
  EXPECT_TRUE(cache.verify(root, seed, 3));
  EXPECT_TRUE(cache.verify(root, seed, 3));
  EXPECT_FALSE(cache.verify(root, seed, 2));
  EXPECT_EQ(cache.known(root, seed, 2), false);
  EXPECT_EQ(cache.misses(), 2u);
  EXPECT_FALSE(cache.verify(root, seed, 1));  // a third entry pushes out the first
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(cache.known(root, seed, 3));
  EXPECT_EQ(cache.misses(), 3u);
}

TEST(CloseAdmission, ValidCloseIsHashedOncePerNode) {
  NodeFixture node;
  TestChannel channel(node, 2'000, FEE, 2'000);
  auto close = channel.close(1'500);
  auto admitted = node.submit(close);
  ASSERT_TRUE(admitted.ok()) << admitted.error();
  EXPECT_EQ(node->hash_chains().misses(), 1u);
  // Template, view rebuild and acceptance of the mined block all find it in the cache.
  auto mined = node.run(node->mine_and_accept_block(node.rt.blocking_executor()));
  ASSERT_TRUE(mined.ok()) << mined.error();
  ASSERT_EQ(mined->txs.size(), 1u);
  EXPECT_TRUE(node.pending().empty());
  EXPECT_EQ(node->hash_chains().misses(), 1u);
}

TEST(CloseAdmission, RefusalsComeBeforeAnyHashing) {
  NodeFixture node;
  TestChannel channel(node, 4'000'000'000u, 1, 1);
  struct Case {
    wire::SignedTransaction tx;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      // A wrong preimage above the node's limit: refused without hashing a single step.
      {channel.close_revealing(std::string(64, 'c'), 100'000'000),
       "channel close of 100000000 steps is above this node's limit of 100000"},
      // Beyond the channel's own bound: the precheck answers as apply_tx would.
      {channel.close_revealing(std::string(64, 'c'), 0),
       "invalid transaction parameters: invalid steps count"},
  };
  for (const auto& c : cases) {
    auto refused = node.submit(c.tx);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), c.refusal);
  }
  EXPECT_EQ(node->hash_chains().misses(), 0u);
  EXPECT_TRUE(node.pending().empty());
}

// While a long chain of a close is hashed, the node answers other calls: the hashing holds no
// lock. (Only the order of the two answers is checked, not how long either took.)
TEST(CloseAdmission, ChainIsHashedWithNoLockHeld) {
  NodeLimits limits;
  limits.max_close_steps = 4'000'000;
  NodeFixture node(true, std::nullopt, testing::TEST_CHAIN_ID, 1, limits);
  TestChannel channel(node, 4'000'000'000u, 1, 1);
  auto close = channel.close_revealing(std::string(64, 'c'), 4'000'000);
  auto order =
      node.run([](Node& n, wire::SignedTransaction tx) -> boost::asio::awaitable<std::string> {
        std::atomic<bool> done{false};
        std::string refusal;
        auto ex = co_await boost::asio::this_coro::executor;
        runtime::spawn_detached(ex,
                                [](Node& n, wire::SignedTransaction tx, std::atomic<bool>& done,
                                   std::string& refusal) -> boost::asio::awaitable<void> {
                                  auto outcome = co_await n.submit_tx(std::move(tx), false);
                                  refusal = outcome.ok() ? "admitted" : outcome.error();
                                  done = true;
                                }(n, std::move(tx), done, refusal));
        co_await runtime::sleep_for(std::chrono::milliseconds(20));
        (void)co_await n.chain_info();
        const bool answered_first = !done.load();
        while (!done.load()) co_await runtime::sleep_for(std::chrono::milliseconds(5));
        co_return (answered_first ? "chain_info first; " : "close first; ") + refusal;
      }(*node, close));
  EXPECT_EQ(order, "chain_info first; hashchain verification failed");
  EXPECT_EQ(node->hash_chains().misses(), 1u);
}

}  // namespace
}  // namespace rilo::node
