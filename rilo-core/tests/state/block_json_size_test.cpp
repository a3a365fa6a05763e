#include "rilo/state/block_json_size.hpp"

#include <gtest/gtest.h>

#include "rilo/state/candidate.hpp"
#include "rilo/state/genesis.hpp"
#include "rilo/wire/transaction_json.hpp"
#include "test_chain.hpp"

namespace rilo::state {
namespace {

using namespace testing;

TEST(BlockJsonSize, ComposedFromPartsEqualsTheWrittenText) {
  ChainState s(CHAIN);
  const Block genesis = ChainState::genesis_block(CHAIN, addr(0), 1'700'000'000);
  ASSERT_TRUE(s.apply_block(genesis).ok());
  std::vector<wire::SignedTransaction> txs = {transfer(0, addr(1), RILO, 0),
                                              transfer(0, addr(2), 7, 1, FEE + 1),
                                              transfer(0, addr(3), RILO, 2)};
  const Block three = s.build_candidate_block(addr(0), txs, 1'700'000'010).value().block;
  ASSERT_EQ(three.txs.size(), 3u);
  Block one_tx = three;
  one_tx.txs.resize(1);
  // Strings that the writer escapes, and the widest nonce.
  Block escaped = three;
  escaped.header.miner_address = "a\"b\\c\n\x01";
  escaped.header.nonce = ~0ull;
  escaped.txs[1].signature_hex = "\"\t";

  for (const Block* b : std::initializer_list<const Block*>{&genesis, &one_tx, &three, &escaped}) {
    EXPECT_EQ(block_json_size(*b), to_json(*b).size());
    for (const auto& tx : b->txs) EXPECT_EQ(tx_json_size(tx), wire::to_json(tx).size());
  }
}

}  // namespace
}  // namespace rilo::state
