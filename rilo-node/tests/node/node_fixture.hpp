// Fixtures for the node tests: fixed keys, signed transfers, sealed blocks and a node on a
// temporary directory with a started runtime.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../runtime/runtime_test_support.hpp"
#include "node/miner.hpp"
#include "node/shared.hpp"
#include "node_test_support.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "runtime/runtime.hpp"

namespace rilo::node::testing {

inline constexpr std::uint64_t TEST_CHAIN_ID = 7;

// One byte repeated 32 times, written as 64 hex digits: seed_hex(0x21) is "21" thirty-two times.
inline std::string seed_hex(std::uint8_t fill) {
  return wire::to_hex(Bytes(32, fill));
}

// Keys are generated on first use and kept for the rest of the process, so the reference stays
// good. `which` runs from 0 to 3; at() throws beyond that.
inline const crypto::KeyPair& test_key(std::uint8_t which) {
  static std::array<std::unique_ptr<crypto::KeyPair>, 4> keys;
  auto& slot = keys.at(which);
  if (!slot) {
    std::array<std::uint8_t, 32> seed{};
    // test_key(0) has a seed of 0x01 bytes, the same as seed_hex(1). NodeFixture passes that seed
    // to its node, so the two must change together.
    seed.fill(which + 1);
    slot = std::make_unique<crypto::KeyPair>(crypto::generate_keypair_from_seed(seed).value());
  }
  return *slot;
}

inline wire::SignedTransaction signed_transfer(const crypto::KeyPair& from, std::uint64_t nonce,
                                               const std::string& to, u128 amount,
                                               u128 fee = 100'000'000,
                                               std::uint64_t chain_id = TEST_CHAIN_ID) {
  wire::SignedTransaction tx;
  tx.chain_id = chain_id;
  tx.nonce = nonce;
  tx.payload = wire::Transfer{from.address, to, wire::format_u128(amount), wire::format_u128(fee)};
  tx.public_key_hex = wire::to_hex(from.public_key);
  // The preimage is taken once the payload and ids are filled in, and the signature is added last.
  // A test that changes a signed field afterwards has to sign again.
  auto preimage = wire::signing_preimage(tx).value();
  tx.signature_hex = wire::to_hex(crypto::sign_message(preimage, from.secret_key).value());
  return tx;
}

inline std::string hash_of(const wire::SignedTransaction& tx) {
  return wire::tx_hash_hex(tx).value();
}

// The next block on `state` with these transactions (those that apply), sealed.
inline state::Block next_block(const state::ChainState& state, const std::string& miner,
                               std::vector<wire::SignedTransaction> txs = {},
                               std::uint64_t timestamp = 1'800'000'000) {
  auto candidate = state.build_candidate_block(miner, std::move(txs), timestamp).value();
  // Sealing comes last because it has to cover the finished header.
  seal_block(candidate.block);
  return std::move(candidate.block);
}

// A node on a fresh directory whose genesis pays test_key(0), with a running runtime.
struct NodeFixture {
  explicit NodeFixture(bool with_genesis = true,
                       std::optional<std::string> miner_address = std::nullopt) {
    // With no miner address given, the genesis reward goes to the address of this seed, which is
    // test_key(0).
    shared = NodeShared::create(dir.str(), TEST_CHAIN_ID, seed_hex(1), std::move(miner_address),
                                with_genesis, false)
                 .value();
    rt.start();
  }

  // Hands the coroutine to the fixture's runtime and gives its result back to the test, so tests
  // can stay plain functions.
  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    return runtime::testing::run_bounded(rt, std::move(task));
  }

  // Returns a copy made while the chain lock is held, so the test can read it while the node moves
  // on. The lambda takes the node as a parameter and captures nothing, so the coroutine does not
  // lean on the closure's lifetime.
  state::ChainState committed() {
    return run([](NodeShared& s) -> boost::asio::awaitable<state::ChainState> {
      auto chain = co_await s.chain.lock();
      co_return chain->state();
    }(*shared));
  }
  std::vector<wire::SignedTransaction> pending() {
    return run([](NodeShared& s) -> boost::asio::awaitable<std::vector<wire::SignedTransaction>> {
      auto pool = co_await s.mempool.lock();
      co_return pool->transactions();
    }(*shared));
  }
  Result<std::string, std::string> submit(wire::SignedTransaction tx, bool announce = true) {
    return run(shared->submit_tx(std::move(tx), announce));
  }
  AcceptOutcome accept(state::Block block) {
    return run(shared->accept_block_from_peer(std::move(block)));
  }
  // Mines the next block on the committed state, with these transactions, and stores it.
  state::Block extend(std::vector<wire::SignedTransaction> txs = {}) {
    auto block = next_block(committed(), shared->miner_address, std::move(txs));
    // Passes a copy, as the block itself is returned to the test. The check below is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    auto stored = accept(block);
    EXPECT_TRUE(stored.ok() && stored.value());
    return block;
  }

  // Members are destroyed in reverse order: the runtime first, then this hold on the node, and the
  // directory last. Moving `rt` up would take the node away while its runtime still exists.
  TempDir dir;
  std::shared_ptr<NodeShared> shared;
  runtime::Runtime rt{2};
};

}  // namespace rilo::node::testing
