// A small stored chain with transfers and two reorganisations, for the tests of the stored
// indexes: each step is one switch_chain call, and between them the store must stay level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "node/store.hpp"
#include "test_node.hpp"

namespace rilo::node::testing {

// One change of the main chain: keep the first `kept` blocks, put `blocks` on top.
struct ChainStep {
  std::string name;
  std::uint64_t kept = 0;
  std::vector<state::Block> blocks;
};

// Blocks on `base` mined for test_key(miner), block i carrying txs[i] (when given).
inline std::vector<state::Block> blocks_on(
    state::ChainState base, std::uint8_t miner, std::size_t n,
    const std::vector<std::vector<wire::SignedTransaction>>& txs = {}) {
  std::vector<state::Block> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(next_block(base, test_key(miner).address,
                             i < txs.size() ? txs[i] : std::vector<wire::SignedTransaction>{}));
    EXPECT_TRUE(base.apply_block(out.back()).ok());
  }
  return out;
}

// On a genesis paying test_key(0): A (heights 1-3) sends to keys 3 and 4; B forks after A's
// first block and takes A's second transaction to key 4 into its own block at the same height
// (so one entry is both taken off and written again), drops the one to key 3 and sends to
// key 5; then the chain goes back to A's shorter run, which takes B's top block off.
inline std::vector<ChainStep> reorg_steps(const state::ChainState& genesis) {
  const auto t0 = signed_transfer(test_key(0), 0, test_key(3).address, 1000);
  const auto t1 = signed_transfer(test_key(0), 1, test_key(4).address, 2000);
  const auto t2 = signed_transfer(test_key(0), 2, test_key(3).address, 3000);
  const auto t3 = signed_transfer(test_key(0), 2, test_key(5).address, 4000);
  const auto a = blocks_on(genesis, 1, 3, {{t0}, {t1, t2}});
  state::ChainState fork = genesis;
  EXPECT_TRUE(fork.apply_block(a[0]).ok());
  const auto b = blocks_on(fork, 2, 3, {{t1}, {t3}});
  return {
      {"A grows one block", 1, {a[0]}},
      {"A grows by a run", 2, {a[1], a[2]}},
      {"B replaces A above height 1", 2, b},
      {"A's shorter run comes back", 2, {a[1], a[2]}},
  };
}

}  // namespace rilo::node::testing
