/*
 * Checks the list of chain tips on a node with no chain, with a single chain and with a side
 * branch. Expected answers are assembled by tip_entry from blocks and chain states the tests hold,
 * then compared as whole strings, so the order of the entries is checked too.
 */
#include "rpc/chain_tips_method.hpp"

#include <gtest/gtest.h>

#include "../support/rpc_test_node.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::rpc {
namespace {

using namespace testing;

// Writes one entry with its members in sorted order, as the answer has them. Work is a 128-bit
// value and is written as a decimal string, not as a JSON number.
std::string tip_entry(std::uint64_t branch_length, const std::string& hash, std::uint64_t height,
                      const std::string& status, u128 work) {
  return R"({"branchLength":)" + std::to_string(branch_length) + R"(,"hash":)" + json_text(hash) +
         R"(,"height":)" + std::to_string(height) + R"(,"status":)" + json_text(status) +
         R"(,"work":)" + json_text(wire::format_u128(work)) + "}";
}

TEST(ChainTipsMethod, TheActiveTipWithTheWorkChainInfoReports) {
  // Without genesis there is no tip, which gives an empty list and not an error.
  RpcTestNode empty(/*with_genesis=*/false);
  EXPECT_EQ(empty.answer("rilo_getChainTips"), "[]");

  RpcTestNode node;
  node.extend();
  const state::Block tip = node.extend();
  // The expected work comes from rilo_chainInfo, so the test also shows that the two methods
  // agree.
  const auto info = wire::json::parse(node.answer("rilo_chainInfo")).value();
  const auto work = wire::parse_u128_decimal(info.find("totalWork")->as_string());
  ASSERT_TRUE(work.ok());
  const std::string expected = "[" + tip_entry(0, tip.hash, 2, "active", work.value()) + "]";
  EXPECT_EQ(node.answer("rilo_getChainTips"), expected);
  EXPECT_EQ(node.answer("rilo_getChainTips", R"({"ignored":1})"), expected) << "params unread";
}

// A block on a parent below the tip is kept as a side branch and listed after the main tip;
// with no more work than the tip it has had its header checked only.
TEST(ChainTipsMethod, ASideBranchFollowsTheActiveTip) {
  RpcTestNode node;
  node.extend();
  // The state must be copied here, at height 1, before the chain grows to height 3. The side block
  // built on it later then gets height 2 and competes with a block already in the main chain.
  const state::ChainState fork_base = node.committed();
  node.extend();
  const state::Block tip = node.extend();
  const state::Block side = ::rilo::testing::next_block(fork_base, test_key(7).address);
  ASSERT_TRUE(node.accept(side).ok());
  const state::ChainState main = node.committed();
  // The side branch leaves the main chain at height 1 and reaches height 2, hence a branch length
  // of 1. Its work is that of the fork base plus the side block's own difficulty.
  const std::string expected = "[" + tip_entry(0, tip.hash, 3, "active", main.cumulative_work) +
                               "," +
                               tip_entry(1, side.hash, 2, "valid-headers",
                                         fork_base.cumulative_work + side.header.difficulty) +
                               "]";
  EXPECT_EQ(node.answer("rilo_getChainTips"), expected);
}

}  // namespace
}  // namespace rilo::rpc
