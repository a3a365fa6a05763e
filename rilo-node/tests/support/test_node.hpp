// A small in-memory node for tests: a real node::Node on a fresh temporary data directory
// (removed at the end) with its own started runtime, plus fixed keys, signed transfers and
// sealed blocks. Fresh chains have a low difficulty, so sealing a block takes no time.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../runtime/runtime_test_support.hpp"
#include "node/miner.hpp"
#include "node/node.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/testing/blocks.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "runtime/runtime.hpp"
#include "temp_dir.hpp"

namespace rilo::node::testing {

inline constexpr std::uint64_t TEST_CHAIN_ID = 7;

inline std::string seed_hex(std::uint8_t fill) {
  return wire::to_hex(Bytes(32, fill));
}

// The shared fixed keys (seed bytes all which + 1): the node key of seed_hex(1) is test_key(0).
using ::rilo::testing::test_key;

// The shared signed transfer, with this node's chain id and the nonce first.
inline wire::SignedTransaction signed_transfer(const crypto::KeyPair& from, std::uint64_t nonce,
                                               const std::string& to, u128 amount,
                                               u128 fee = state::BASE_TX_FEE_PULSE,
                                               std::uint64_t chain_id = TEST_CHAIN_ID) {
  return ::rilo::testing::signed_transfer(from, chain_id, nonce, to, amount, fee);
}

inline std::string hash_of(const wire::SignedTransaction& tx) {
  return wire::tx_hash_hex(tx).value();
}

// The next block on `state` with these transactions (those that apply), sealed.
using ::rilo::testing::next_block;

// A node on a fresh directory, by default with a genesis block paying test_key(0) (the node
// key comes from seed_hex(1)), with a running runtime; `->` reaches the node itself.
struct NodeFixture {
  explicit NodeFixture(bool with_genesis = true,
                       std::optional<std::string> miner_address = std::nullopt,
                       std::uint64_t chain_id = TEST_CHAIN_ID, std::uint8_t seed = 1,
                       NodeLimits limits = {}, std::size_t miner_threads = 1) {
    node_ = Node::create({dir.str(), chain_id, seed_hex(seed), std::move(miner_address),
                          with_genesis, false, limits, miner_threads})
                .value();
    node_->set_blocking_executor(rt.blocking_executor());
    // The test blocks are dated TEST_BLOCK_TIME; a real clock behind it would refuse them.
    node_->set_clock_for_tests([] { return ::rilo::testing::TEST_BLOCK_TIME; });
    rt.start();
  }

  Node* operator->() const { return node_.get(); }
  Node& operator*() const { return *node_; }
  const std::shared_ptr<Node>& ptr() const { return node_; }
  // Drops the node (closing its store) so the directory can be opened again.
  void close() { node_.reset(); }

  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    return runtime::testing::run_bounded(rt, std::move(task));
  }

  state::ChainState committed() { return run(node_->committed_state()); }
  std::vector<wire::SignedTransaction> pending() { return run(node_->pending_transactions()); }
  Result<std::string, std::string> submit(wire::SignedTransaction tx, bool announce = true) {
    return run(node_->submit_tx(std::move(tx), announce));
  }
  AcceptOutcome accept(state::Block block) { return run(node_->accept_block(std::move(block))); }
  // Mines the next block on the committed state, with these transactions, and stores it.
  state::Block extend(std::vector<wire::SignedTransaction> txs = {},
                      std::uint64_t timestamp = ::rilo::testing::TEST_BLOCK_TIME) {
    auto block = next_block(committed(), node_->miner_address(), std::move(txs), timestamp);
    auto stored = accept(block);
    EXPECT_TRUE(stored.ok() && stored->stored()) << (stored.ok() ? "ignored" : stored.error());
    return block;
  }
  // How many synced batches the store has written since the node opened it.
  std::uint64_t batches_written() {
    return run([](Node& n) -> boost::asio::awaitable<std::uint64_t> {
      auto chain = co_await n.locks_for_tests().chain();
      co_return chain->store.store().batches_written();
    }(*node_));
  }
  // The bytes stored under `key`, nothing when absent or unreadable.
  std::optional<std::string> stored_value(std::string key) {
    return run([](Node& n, std::string k) -> boost::asio::awaitable<std::optional<std::string>> {
      auto chain = co_await n.locks_for_tests().chain();
      auto value = chain->store.store().get(k);
      co_return value.ok() ? *value : std::nullopt;
    }(*node_, std::move(key)));
  }
  // While set, every store write fails with `description` and writes nothing.
  void fail_store_writes_with(std::optional<std::string> description) {
    run([](Node& n, std::optional<std::string> d) -> boost::asio::awaitable<void> {
      auto chain = co_await n.locks_for_tests().chain();
      chain->store.store().fail_writes_with(std::move(d));
    }(*node_, std::move(description)));
  }

  TempDir dir;
  runtime::Runtime rt{2};

 private:
  std::shared_ptr<Node> node_;
};

}  // namespace rilo::node::testing
