/*
 * Compares a block size added up from its parts with the length of the JSON text the writer
 * produces, so that the two cannot drift apart unnoticed. One chain state supplies a genesis block
 * and a candidate of three transfers; altered copies of that candidate give the shorter and the
 * escaped cases.
 */
#include "rilo/state/block_json_size.hpp"

#include <gtest/gtest.h>

#include "rilo/state/candidate.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/testing/hash_chain.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::state {
namespace {

using namespace rilo::testing;

TEST(BlockJsonSize, ComposedFromPartsEqualsTheWrittenText) {
  ChainState s(TEST_CHAIN_ID);
  const Block genesis = ChainState::genesis_block(TEST_CHAIN_ID, test_address(0), 1'700'000'000);
  ASSERT_TRUE(s.apply_block(genesis).ok());
  std::vector<wire::SignedTransaction> txs = {
      signed_transfer(test_key(0), TEST_CHAIN_ID, 0, test_address(1), RILO),
      signed_transfer(test_key(0), TEST_CHAIN_ID, 1, test_address(2), 7, FEE + 1),
      signed_transfer(test_key(0), TEST_CHAIN_ID, 2, test_address(3), RILO)};
  const Block three = s.build_candidate_block(test_address(0), txs, 1'700'000'010).value().block;
  ASSERT_EQ(three.txs.size(), 3u);
  // The header and hash still describe three transactions. That does no harm, because the altered
  // copies are only measured, not applied.
  Block one_tx = three;
  one_tx.txs.resize(1);
  // Strings that the writer escapes, and the widest nonce.
  Block escaped = three;
  escaped.header.miner_address = "a\"b\\c\n\x01";
  escaped.header.nonce = ~0ull;
  escaped.txs[1].signature_hex = "\"\t";

  for (const Block* b : std::initializer_list<const Block*>{&genesis, &one_tx, &three, &escaped}) {
    EXPECT_EQ(block_json_size(*b), to_json(*b).size());
    // Each transaction is also measured alone, so two errors that cancel out in the block total
    // still show.
    for (const auto& tx : b->txs) EXPECT_EQ(tx_json_size(tx), wire::to_json(tx).size());
  }
}

}  // namespace
}  // namespace rilo::state
