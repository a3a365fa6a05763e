/*
 * Builds a small fork by hand and checks how the pool answers questions about it, then how it
 * shrinks. The blocks carry only a hash, a parent hash and a height, which is all the pool needs
 * to link them. Later checks in the first test depend on the removals made before them.
 */
#include "node/side_branches.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "rilo/state/block_json_size.hpp"

namespace rilo::node {
namespace {

state::Block fake_block(std::string hash, std::string parent, std::uint64_t height) {
  state::Block block;
  block.hash = std::move(hash);
  block.header.prev_hash = std::move(parent);
  block.header.height = height;
  return block;
}

std::vector<std::string> hashes(const std::vector<const SideBlock*>& blocks) {
  std::vector<std::string> out;
  for (const auto* side : blocks) out.push_back(side->block.hash);
  return out;
}

// For results whose order the tests leave open; branch_to is compared unsorted, so its order from
// lowest block to tip is checked.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// main: g; branches g <- a1 <- a2 <- a3 and a1 <- b2.
SideBranches forked_pool(std::size_t max_blocks = 10, std::size_t max_bytes = 1u << 20) {
  SideBranches pool(max_blocks, max_bytes);
  pool.add(fake_block("a1", "g", 1), false);
  pool.add(fake_block("a2", "a1", 2), true);
  pool.add(fake_block("b2", "a1", 2), false);
  pool.add(fake_block("a3", "a2", 3), false);
  return pool;
}

TEST(SideBranches, BranchesTipsAndDescendants) {
  SideBranches pool = forked_pool();
  EXPECT_EQ(hashes(pool.branch_to("a3")), (std::vector<std::string>{"a1", "a2", "a3"}));
  EXPECT_EQ(hashes(pool.branch_to("b2")), (std::vector<std::string>{"a1", "b2"}));
  EXPECT_TRUE(pool.branch_to("zz").empty());
  EXPECT_EQ(sorted(hashes(pool.tips())), (std::vector<std::string>{"a3", "b2"}));
  EXPECT_EQ(sorted(pool.descendants_of("a1")), (std::vector<std::string>{"a1", "a2", "a3", "b2"}));
  EXPECT_EQ(pool.descendants_of("a3"), (std::vector<std::string>{"a3"}));
  EXPECT_TRUE(pool.find("a2")->validated);

  pool.add(fake_block("a2", "other", 9), false);  // known already: left as it is
  EXPECT_EQ(pool.find("a2")->block.header.height, 2u);

  pool.remove({"a2", "nothing"});
  EXPECT_EQ(hashes(pool.branch_to("a3")), (std::vector<std::string>{"a3"}));  // parent gone
  // Takes a1 at height 1 and b2 at height 2; a3 at height 3 stays.
  pool.drop_at_or_below(2);
  EXPECT_EQ(hashes(pool.tips()), (std::vector<std::string>{"a3"}));
}

TEST(SideBranches, TheOldestArrivalsGoFirstWhenABoundIsPassed) {
  // Arrivals are a1, a2, b2, a3, so the fourth pushes out a1 although the others descend from it.
  SideBranches by_count = forked_pool(3);
  EXPECT_EQ(by_count.size(), 3u);
  EXPECT_FALSE(by_count.contains("a1"));

  const std::size_t one = state::block_json_size(fake_block("a1", "g", 1));
  // Room for two and a half blocks keeps the last two arrivals, b2 and a3, and both are tips.
  SideBranches by_bytes = forked_pool(10, 2 * one + one / 2);
  EXPECT_EQ(by_bytes.size(), 2u);
  EXPECT_EQ(sorted(hashes(by_bytes.tips())), (std::vector<std::string>{"a3", "b2"}));
  EXPECT_LE(by_bytes.bytes(), 2 * one + one / 2);

  // A block larger than the whole byte bound does not stay, nor do its bytes stay in the count.
  SideBranches tiny(10, one / 2);
  tiny.add(fake_block("a1", "g", 1), false);
  EXPECT_EQ(tiny.size(), 0u);
  EXPECT_EQ(tiny.bytes(), 0u);
}

}  // namespace
}  // namespace rilo::node
