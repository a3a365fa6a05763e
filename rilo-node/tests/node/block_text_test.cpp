/*
 * Checks that a block's JSON assembled in pieces equals, byte for byte, what state::to_json writes
 * for the whole block. BlockText::of works from the block alone, while BlockText::from also takes
 * the transaction texts prepared beforehand and may refuse them. Both are held against the same
 * expected string, so the two routes cannot drift apart.
 */
#include "node/block_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_node.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::node {
namespace {

using testing::signed_transfer;
using testing::test_key;

// The hashes are repeated letters, not computed from the contents, so tests built on this block
// can compare text but must not rely on the hashes matching.
state::Block block_with(std::vector<wire::SignedTransaction> txs) {
  state::Block block;
  block.header.height = 3;
  block.header.chain_id = 7;
  block.header.prev_hash = std::string(64, 'a');
  block.header.tx_root = std::string(64, 'b');
  block.header.state_root = std::string(64, 'c');
  block.header.miner_address = test_key(1).address;
  block.header.reward_pulse = "8000000000000";
  block.header.burned_pulse = "0";
  block.hash = std::string(64, 'd');
  block.pow_hash = std::string(64, 'e');
  block.txs = std::move(txs);
  return block;
}

std::vector<std::string> texts_of(const state::Block& block) {
  std::vector<std::string> texts;
  for (const auto& tx : block.txs) texts.push_back(wire::to_json(tx));
  return texts;
}

TEST(BlockText, JoinedPiecesAreTheBlocksCompactJson) {
  const auto a = signed_transfer(test_key(0), 0, test_key(1).address, 5);
  const auto b = signed_transfer(test_key(0), 1, test_key(2).address, 6);
  // The writer's escapes, where a block read from a peer may carry anything.
  auto odd = a;
  // Quote, backslash, newline, a control byte and a two-byte UTF-8 letter. The change comes after
  // signing, which does no harm here because only the text is compared.
  std::get<wire::Transfer>(odd.payload).recipient = "q\"\\\n\x01\xc3\xa9";
  state::Block escaped_header = block_with({b});
  escaped_header.hash = "h\"\t";
  escaped_header.header.miner_address = "\x7f\\";
  struct Case {
    const char* name;
    state::Block block;
  };
  const Case cases[] = {
      {"no transactions", block_with({})},
      {"one transaction", block_with({a})},
      {"several, one repeated", block_with({a, b, a})},
      {"a field to escape in a transaction", block_with({b, odd})},
      {"fields to escape in the header", escaped_header},
  };
  for (const Case& c : cases) {
    const std::string expected = state::to_json(c.block);
    const BlockText here = BlockText::of(c.block);
    EXPECT_EQ(here.joined(), expected) << c.name;
    EXPECT_EQ(here.size(), expected.size()) << c.name;
    const auto ahead = BlockText::from(c.block, texts_of(c.block));
    ASSERT_TRUE(ahead.has_value()) << c.name;
    EXPECT_EQ(ahead->joined(), expected) << c.name;
  }
}

TEST(BlockText, TextsThatDoNotCoverEveryTransactionAreRefused) {
  const auto a = signed_transfer(test_key(0), 0, test_key(1).address, 5);
  const state::Block block = block_with({a, a});
  EXPECT_FALSE(BlockText::from(block, {wire::to_json(a)}).has_value());
  // The count is right this time, two texts for two transactions, but an empty text covers nothing
  // and is refused too.
  EXPECT_FALSE(BlockText::from(block, {wire::to_json(a), ""}).has_value());
  EXPECT_FALSE(
      BlockText::from(block, {wire::to_json(a), wire::to_json(a), wire::to_json(a)}).has_value());
}

}  // namespace
}  // namespace rilo::node
