/*
 * Asks a test node for block templates, seals them and submits them back, checking what a template
 * contains and how submission treats good, repeated and altered blocks. Blocks travel as JSON in
 * both directions: block_of() turns an answer into a block that a test can change, and the block
 * is serialised again for submission. A changed block has to be sealed after the change and before
 * it is submitted.
 */
#include "rpc/mining_methods.hpp"

#include <gtest/gtest.h>

#include "../support/rpc_test_node.hpp"
#include "rilo/state/block.hpp"

namespace rilo::rpc {
namespace {

using namespace testing;

state::Block block_of(const std::string& text) {
  return state::block_from_value(wire::json::parse(text).value()).value();
}

TEST(MiningMethods, TemplateCarriesThePendingTransactionsAndTheMinerAddress) {
  RpcTestNode node;
  ASSERT_TRUE(node.submit(signed_transfer(test_key(0), 0, test_key(1).address, 1000)).ok());
  const state::Block own = block_of(node.answer("rilo_getBlockTemplate"));
  EXPECT_EQ(own.header.height, 1u);
  EXPECT_EQ(own.header.nonce, 0u);
  EXPECT_EQ(own.txs.size(), 1u);
  EXPECT_EQ(own.hash, own.header.block_hash_hex());
  const std::string other = test_key(3).address;
  const state::Block theirs = block_of(
      node.answer("rilo_getBlockTemplate", R"({"minerAddress":)" + json_text(other) + "}"));
  // Another miner address gives another block hash.
  EXPECT_NE(theirs.hash, own.hash);
  // The address is not checked here: a block for a bad one is refused when submitted.
  state::Block bogus =
      block_of(node.answer("rilo_getBlockTemplate", R"({"minerAddress":"rilo1bogus"})"));
  node::seal_block(bogus);
  EXPECT_EQ(node.failure("rilo_submitBlock", wire::json::to_compact(state::to_json_value(bogus))),
            "block apply failed: block validation error: invalid miner rilo1 address");
}

TEST(MiningMethods, SubmittedBlockIsStoredOnceThenStale) {
  RpcTestNode node;
  state::Block block = block_of(node.answer("rilo_getBlockTemplate"));
  node::seal_block(block);
  const std::string text = wire::json::to_compact(state::to_json_value(block));
  EXPECT_EQ(node.answer("rilo_submitBlock", text),
            R"({"accepted":true,"hash":)" + json_text(block.hash) + R"(,"height":1})");
  EXPECT_EQ(node.committed().tip_hash, block.hash);
  // The identical text is refused the second time, because its block is already the tip.
  EXPECT_EQ(node.failure("rilo_submitBlock", text), "block rejected or stale");

  state::Block broken = block_of(node.answer("rilo_getBlockTemplate"));
  // Changed before sealing, since the block hash is derived from the header.
  broken.header.prev_hash = std::string(64, 'f');
  node::seal_block(broken);
  EXPECT_TRUE(node.failure("rilo_submitBlock", wire::json::to_compact(state::to_json_value(broken)))
                  .starts_with("block apply failed: "));
  EXPECT_FALSE(node.failure("rilo_submitBlock", "[]").empty());
  // None of the refused submissions moved the chain past height 1.
  EXPECT_EQ(node.committed().height, 1u);
}

}  // namespace
}  // namespace rilo::rpc
