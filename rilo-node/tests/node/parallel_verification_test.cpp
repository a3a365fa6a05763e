#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_node.hpp"
#include "node/parallel_verifier.hpp"
#include "node/prepared_blocks.hpp"
#include "rilo/state/branch_headers.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "runtime/task.hpp"

namespace rilo::node {
namespace {

using testing::hash_of;
using testing::next_block;
using testing::NodeFixture;
using testing::signed_transfer;
using testing::TEST_CHAIN_ID;
using testing::test_key;

// The genesis key pays test_key(1) with consecutive nonces from `first`.
std::vector<wire::SignedTransaction> transfers(std::size_t n, std::uint64_t first = 0) {
  std::vector<wire::SignedTransaction> txs;
  for (std::size_t i = 0; i < n; ++i)
    txs.push_back(signed_transfer(test_key(0), first + i, test_key(1).address, 1000 + i));
  return txs;
}

wire::SignedTransaction with_bad_signature(wire::SignedTransaction tx) {
  Bytes signature = wire::decode_hex(tx.signature_hex).value();
  signature[signature.size() / 2] ^= 0x01;
  tx.signature_hex = wire::to_hex(signature);
  return tx;
}

// The same preimage signed by `other`'s secret key, still carrying the sender's public key.
wire::SignedTransaction signed_by_other_key(wire::SignedTransaction tx,
                                            const crypto::KeyPair& other) {
  const Bytes preimage = wire::signing_preimage(tx).value();
  tx.signature_hex = wire::to_hex(crypto::sign_message(preimage, other.secret_key).value());
  return tx;
}

// A correct signature by `other` with `other`'s key: it verifies, but not for the sender.
wire::SignedTransaction signed_wholly_by(wire::SignedTransaction tx, const crypto::KeyPair& other) {
  tx.public_key_hex = wire::to_hex(other.public_key);
  return signed_by_other_key(std::move(tx), other);
}

wire::SignedTransaction with_public_key(wire::SignedTransaction tx, std::string hex) {
  tx.public_key_hex = std::move(hex);
  return tx;
}

wire::SignedTransaction with_signature(wire::SignedTransaction tx, std::string hex) {
  tx.signature_hex = std::move(hex);
  return tx;
}

// `block` with its transactions replaced: tx_root recomputed and mined again, so the block
// reaches apply_block and is judged by its transactions.
state::Block with_txs(state::Block block, std::vector<wire::SignedTransaction> txs) {
  block.txs = std::move(txs);
  // A transaction without a preimage has no root either: the precheck refuses the block then.
  auto root = state::ChainState::compute_tx_root(block.txs);
  if (root.ok()) block.header.tx_root = std::move(root).value();
  return ::rilo::testing::mined(std::move(block));
}

std::string outcome_text(const AcceptOutcome& outcome) {
  if (!outcome.ok()) return "refused: " + outcome.error();
  return "status " + std::to_string(static_cast<int>(outcome->status)) + " " +
         outcome->former_refusal;
}

// A serial node (signatures checked by apply_tx under the lock) and a parallel one, both on
// the same genesis.
struct NodePair {
  NodePair() { serial->set_parallel_verification(false); }
  NodeFixture serial;
  NodeFixture parallel;

  // The same committed state and the same stored bytes, block texts equal to the serialiser's.
  void expect_same_state(const std::string& label) {
    EXPECT_EQ(state::to_json(serial.committed()), state::to_json(parallel.committed())) << label;
    EXPECT_EQ(serial.run(serial->block_at(1)), parallel.run(parallel->block_at(1))) << label;
    EXPECT_EQ(serial.stored_value(std::string(STATE_KEY)),
              parallel.stored_value(std::string(STATE_KEY)))
        << label;
    const std::uint64_t top = parallel.committed().height;
    for (std::uint64_t h = 0; h <= top + 1; ++h) {
      const auto text = parallel.stored_value(block_key(h));
      EXPECT_EQ(serial.stored_value(block_key(h)), text) << label << " at " << h;
      if (!text) continue;
      const auto block = parallel.run(parallel->block_at(h));
      ASSERT_TRUE(block.has_value()) << label << " at " << h;
      EXPECT_EQ(*text, state::to_json(*block)) << label << " at " << h;
    }
  }
};

TEST(ParallelVerification, BlocksGiveTheSameOutcomesAndStatesAsSerialVerification) {
  const auto good = transfers(5);
  const auto template_block = next_block(NodeFixture().committed(), test_key(0).address, good);
  ASSERT_EQ(template_block.txs.size(), 5u);

  auto replaced = [&](std::size_t at, wire::SignedTransaction tx) {
    auto txs = good;
    txs[at] = std::move(tx);
    return txs;
  };
  const auto low_fee =
      signed_transfer(test_key(0), 2, test_key(1).address, 1002, state::BASE_TX_FEE_PULSE - 1);
  const std::string short_key = good[1].public_key_hex.substr(2);
  auto unreadable_amount = good[4];
  std::get<wire::Transfer>(unreadable_amount.payload).amount_pulse = "abc";
  const auto other_chain = signed_transfer(test_key(0), 2, test_key(1).address, 1002,
                                           state::BASE_TX_FEE_PULSE, TEST_CHAIN_ID + 1);
  struct Case {
    const char* name;
    std::vector<wire::SignedTransaction> txs;
    bool stored;
  };
  const Case cases[] = {
      {"all good", good, true},
      {"bad signature first", replaced(0, with_bad_signature(good[0])), false},
      {"bad signature in the middle", replaced(2, with_bad_signature(good[2])), false},
      {"bad signature last", replaced(4, with_bad_signature(good[4])), false},
      {"the same transaction twice", {good[0], good[1], good[1], good[2]}, false},
      {"signed with another key's secret", replaced(3, signed_by_other_key(good[3], test_key(2))),
       false},
      {"signature valid only for another sender",
       replaced(1, signed_wholly_by(good[1], test_key(2))), false},
      // Refused by the signer checks made ahead, before any signature.
      {"fee below the base", replaced(2, low_fee), false},
      {"public key one byte short", replaced(1, with_public_key(good[1], short_key)), false},
      {"public key not hex", replaced(3, with_public_key(good[3], "zz" + good[3].public_key_hex)),
       false},
      {"signature of odd length", replaced(0, with_signature(good[0], good[0].signature_hex + "0")),
       false},
      {"amount not a number", replaced(4, unreadable_amount), false},
      // Passes the checks made ahead; the chain id is the state's to refuse.
      {"another chain's transaction", replaced(2, other_chain), false},
  };
  for (const Case& c : cases) {
    NodePair nodes;
    const state::Block block = with_txs(template_block, c.txs);
    const std::string serial = outcome_text(nodes.serial.accept(block));
    const std::string parallel = outcome_text(nodes.parallel.accept(block));
    EXPECT_EQ(serial, parallel) << c.name;
    EXPECT_EQ(serial == outcome_text(Accepted{AcceptStatus::Stored, {}}), c.stored)
        << c.name << ": " << serial;
    nodes.expect_same_state(c.name);
  }
}

// Checking ahead is for blocks that cost their sender work: one whose proof of work fails has
// no signature checked before its header is.
TEST(ParallelVerification, OnlyBlocksCarryingWorkAreCheckedAhead) {
  const auto good = transfers(5);
  const auto block =
      with_txs(next_block(NodeFixture().committed(), test_key(0).address, good), good);
  struct Case {
    const char* name;
    std::function<void(state::Block&)> change;
    std::size_t checked_ahead;
  };
  const Case cases[] = {
      {"a mined block", [](state::Block&) {}, 5},
      {"work not met", [](state::Block& b) { b.header.nonce += 1; }, 0},
  };
  for (const Case& c : cases) {
    NodeFixture node;
    state::Block offered = block;
    c.change(offered);
    // The nonce change must break the work, or the case shows nothing.
    const bool has_work =
        state::check_branch_headers(offered.header.prev_hash, std::span(&offered.header, 1)).ok();
    ASSERT_EQ(has_work, c.checked_ahead > 0) << c.name;
    node->signatures().set_enabled(true);
    (void)node.accept(offered);
    EXPECT_EQ(node->signatures().size(), c.checked_ahead) << c.name;
  }
}

TEST(ParallelVerification, RunsOfBlocksStoreTheSameBlocksAsSerialVerification) {
  NodePair nodes;
  const state::ChainState genesis = nodes.serial.committed();
  state::ChainState after_first = genesis;
  const state::Block first = next_block(genesis, test_key(0).address, transfers(3));
  ASSERT_TRUE(after_first.apply_block(first).ok());
  const state::Block second = next_block(after_first, test_key(0).address, transfers(3, 3));
  state::ChainState after_second = after_first;
  ASSERT_TRUE(after_second.apply_block(second).ok());
  const state::Block third = next_block(after_second, test_key(0).address, transfers(2, 6));

  // The second block carries one bad signature: the first is stored, the rest refused, and
  // the third (built on the good second) cannot follow.
  auto bad_txs = second.txs;
  bad_txs[1] = with_bad_signature(bad_txs[1]);
  const std::vector<state::Block> run = {third, with_txs(second, bad_txs), first};
  EXPECT_EQ(nodes.serial.run(nodes.serial->accept_blocks(run)).stored, 1u);
  EXPECT_EQ(nodes.parallel.run(nodes.parallel->accept_blocks(run)).stored, 1u);
  nodes.expect_same_state("bad run");

  // The good second and third then follow on both.
  const std::vector<state::Block> rest = {second, third};
  EXPECT_EQ(nodes.serial.run(nodes.serial->accept_blocks(rest)).stored, 2u);
  EXPECT_EQ(nodes.parallel.run(nodes.parallel->accept_blocks(rest)).stored, 2u);
  nodes.expect_same_state("good run");
  EXPECT_EQ(state::to_json(nodes.parallel.committed()), state::to_json(nodes.serial.committed()));
}

// The next run is prepared while the chain is held (as it is while the run before is written):
// the preparation does not wait for the lock, puts the run in height order, and what it made
// stores the same blocks and state as serial verification.
TEST(ParallelVerification, ARunPreparedWhileTheChainIsHeldStoresTheSameBlocks) {
  NodePair nodes;
  state::ChainState state = nodes.serial.committed();
  std::vector<state::Block> blocks;
  for (std::uint64_t nonce = 0; nonce < 9; nonce += 3) {
    blocks.push_back(next_block(state, test_key(0).address, transfers(3, nonce)));
    ASSERT_TRUE(state.apply_block(blocks.back()).ok());
  }
  std::vector<state::Block> rest = {blocks[2], blocks[1]};
  auto prepare_while_held = [&]() -> boost::asio::awaitable<std::shared_ptr<const PreparedBlocks>> {
    auto held = co_await nodes.parallel->locks_for_tests().chain();
    co_return co_await nodes.parallel->prepare_blocks(rest);
  };
  const auto made = nodes.parallel.run(prepare_while_held());
  ASSERT_EQ(rest.front().hash, blocks[1].hash);
  EXPECT_EQ(made->signatures.size(), 6u);
  EXPECT_TRUE(made->text(0) && made->text(1));

  EXPECT_EQ(nodes.serial.run(nodes.serial->accept_blocks({blocks[0]})).stored, 1u);
  EXPECT_EQ(nodes.parallel.run(nodes.parallel->accept_blocks({blocks[0]})).stored, 1u);
  EXPECT_EQ(nodes.serial.run(nodes.serial->accept_blocks({blocks[1], blocks[2]})).stored, 2u);
  EXPECT_EQ(
      nodes.parallel.run(nodes.parallel->accept_blocks(std::move(rest), OWN_ORIGIN, made)).stored,
      2u);
  nodes.expect_same_state("prepared run");
}

TEST(ParallelVerification, AdmissionAnswersAsSerialVerification) {
  NodePair nodes;
  const auto good = transfers(3);
  const std::vector<wire::SignedTransaction> offered = {
      good[0],
      with_bad_signature(good[1]),
      signed_by_other_key(good[1], test_key(2)),
      signed_wholly_by(good[1], test_key(2)),
      good[1],
      good[1],  // a repeat: answered with its hash
      good[2],
  };
  for (const auto& tx : offered) {
    const auto serial = nodes.serial.submit(tx, false);
    const auto parallel = nodes.parallel.submit(tx, false);
    ASSERT_EQ(serial.ok(), parallel.ok()) << hash_of(tx);
    EXPECT_EQ(serial.ok() ? serial.value() : serial.error(),
              parallel.ok() ? parallel.value() : parallel.error());
  }
  EXPECT_EQ(nodes.serial.pending(), nodes.parallel.pending());
  EXPECT_EQ(nodes.parallel.pending().size(), 3u);
}

// The answers admission gave before its work moved ahead of the locks, word for word, with the
// signer checks made under the lock (serial) and ahead of it (parallel).
TEST(ParallelVerification, AdmissionRefusalTextsAreUnchanged) {
  NodeLimits limits;
  limits.mempool_max_count = 2;
  for (const bool parallel : {false, true}) {
    NodeFixture node(true, std::nullopt, testing::TEST_CHAIN_ID, 1, limits);
    node->set_parallel_verification(parallel);
    const std::string to = test_key(1).address;
    const auto good = transfers(2);
    auto bad_recipient = good[1];
    std::get<wire::Transfer>(bad_recipient.payload).recipient = "rilo1qqq";
    const std::pair<wire::SignedTransaction, std::string> cases[] = {
        {good[0], "ok " + hash_of(good[0])},
        {good[0], "ok " + hash_of(good[0])},  // a duplicate: its hash again
        {with_bad_signature(good[1]), "invalid ML-DSA-65 signature"},
        {signed_wholly_by(good[1], test_key(2)), "invalid public key or signer address mismatch"},
        {signed_transfer(test_key(0), 3, to, 1), "invalid nonce: expected 1, got 3"},
        {signed_transfer(test_key(0), 1, to, U128_MAX),
         "invalid transaction parameters: u128 overflow"},
        {signed_transfer(test_key(0), 1, to, 1'000'000 * ::rilo::testing::RILO),
         "insufficient balance: have 7999899999000, need 1000000000100000000"},
        {signed_transfer(test_key(0), 1, to, 1, state::BASE_TX_FEE_PULSE, 8),
         "wrong chain_id: expected 7, got 8"},
        {signed_transfer(test_key(0), 1, to, 1, 99'999'999),
         "fee 99999999 below BASE_TX_FEE_PULSE"},
        {bad_recipient, "crypto error: invalid rilo1 Bech32m address: invalid checksum"},
        {good[1], "ok " + hash_of(good[1])},
        // Full: another sender's must pay more than the lowest kept; the same sender's next
        // one finds only the earlier ones it builds on.
        {signed_transfer(test_key(1), 0, test_key(0).address, 1),
         "mempool full: fee not above the lowest kept (100000000 pulse)"},
        {signed_transfer(test_key(0), 2, to, 1),
         "mempool full: only earlier transactions of " + test_key(0).address + " are pending"},
    };
    for (const auto& [tx, expected] : cases) {
      const auto answer = node.submit(tx, false);
      EXPECT_EQ(answer.ok() ? "ok " + answer.value() : answer.error(), expected)
          << (parallel ? "parallel" : "serial");
    }
    EXPECT_EQ(node.pending(), good);
  }
}

// A signer checked ahead stands only for the object as it was checked: one changed in place
// afterwards (or another transaction put where it was) is checked again by apply_tx.
TEST(PreparedSignatures, AnObjectChangedAfterItsCheckIsNotTaken) {
  SignatureCache cache(16);
  PreparedSignatures prepared(cache);
  wire::SignedTransaction tx = transfers(1).front();
  prepared.add(tx, tx, state::TxSigner{1000, test_key(0).address});
  ASSERT_NE(prepared.known_signer(tx), nullptr);
  const wire::SignedTransaction copy = tx;
  EXPECT_EQ(prepared.known_signer(copy), nullptr);  // another object
  tx = with_bad_signature(tx);
  EXPECT_EQ(prepared.known_signer(tx), nullptr);
}

TEST(ParallelVerifier, CachesExactlyTheSignaturesApplyTxWouldAccept) {
  ParallelVerifier verifier(3);
  SignatureCache cache;
  const auto good = transfers(6);
  std::vector<wire::SignedTransaction> txs = good;
  txs[5] = with_bad_signature(good[5]);  // last: every good one before it is handed out
  NodeFixture node;
  node.run(verifier.preverify(std::span(txs), cache));
  EXPECT_EQ(cache.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto claim = signature_claim(good[i]).value();
    EXPECT_TRUE(cache.verify(claim.message, claim.signature, claim.public_key));
  }
  EXPECT_EQ(cache.size(), 5u);  // every good one was found, none added again

  auto unreadable = good[0];
  unreadable.signature_hex += "0";  // odd length: apply_tx refuses it before any signature
  EXPECT_FALSE(signature_claim(unreadable).has_value());
  node.run(verifier.preverify(std::span(&unreadable, 1), cache));
  EXPECT_EQ(cache.size(), 5u);
}

// Many small batches at once on a multi-threaded runtime: a caller may be resumed on another
// thread while its batch is still being handed out (run under the sanitizers too). Unreadable
// transactions make the workers' part nearly free, so that window is hit often.
TEST(ParallelVerifier, ManyConcurrentCallersAllFinish) {
  ParallelVerifier verifier(4);
  SignatureCache cache;
  auto txs = transfers(3);
  for (auto& tx : txs) tx.public_key_hex = "0";
  runtime::Runtime rt{4};
  rt.start();
  std::atomic<int> finished{0};
  auto caller = [&]() -> boost::asio::awaitable<void> {
    for (int round = 0; round < 100; ++round) co_await verifier.preverify(std::span(txs), cache);
    ++finished;
  };
  constexpr int CALLERS = 32;
  for (int c = 0; c < CALLERS; ++c) runtime::spawn_detached(rt.executor(), caller());
  for (int wait = 0; wait < 6000 && finished < CALLERS; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(finished.load(), CALLERS);
  EXPECT_EQ(cache.size(), 0u);
  rt.stop();
}

}  // namespace
}  // namespace rilo::node
