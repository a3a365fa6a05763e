#include "node/chain_indexes.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace rilo::node {
namespace {

Hash32 hash_of(std::uint8_t tag) {
  Hash32 h{};
  h.fill(tag);
  return h;
}

TEST(HashHeightIndex, FindsTheHighestBlockHoldingAHashAndTracksTheNextHeight) {
  HashHeightIndex index;
  EXPECT_EQ(index.next_height(), 0u);
  std::vector<Hash32> first = {hash_of(1), hash_of(2)};
  std::vector<Hash32> later = {hash_of(2)};
  index.add_block(0, {});
  index.add_block(1, first);
  index.add_block(4, later);  // heights 2 and 3 are missing from the store
  EXPECT_EQ(index.next_height(), 5u);
  EXPECT_EQ(index.find(hash_of(1)), 1u);
  EXPECT_EQ(index.find(hash_of(2)), 4u);
  EXPECT_EQ(index.find(hash_of(3)), std::nullopt);
  EXPECT_EQ(index.size(), 2u);
}

}  // namespace
}  // namespace rilo::node
