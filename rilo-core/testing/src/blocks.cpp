/*
 * Builds and mines test blocks: a candidate comes from the state, receives a nonce found by
 * search, and is then rehashed. The chain builder repeats this and applies each block before it
 * makes the next. A candidate that cannot be built, or a block the state refuses, ends in an
 * exception that carries the state's own error text.
 */
#include "rilo/testing/blocks.hpp"

#include <stdexcept>

#include "rilo/pow/nonce_search.hpp"
#include "rilo/state/apply_block.hpp"
#include "rilo/state/candidate.hpp"
#include "rilo/state/genesis.hpp"

namespace rilo::testing {

state::Block resealed(state::Block block) {
  block.hash = block.header.block_hash_hex();
  block.pow_hash = block.header.pow_hash_hex();
  return block;
}

state::Block mined(state::Block block) {
  const Bytes input = block.header.pow_input_bytes();
  // The limit of ~0ull leaves the search practically unbounded, so how long it runs depends on the
  // header's difficulty alone.
  block.header.nonce =
      pow::search_nonce(input, block.header.difficulty, 0, ~0ull).found.value().nonce;
  // Rehashing comes last because both hashes are computed from the header, which has only now
  // received its nonce.
  return resealed(std::move(block));
}

state::Block next_block(const state::ChainState& state, const std::string& miner,
                        std::vector<wire::SignedTransaction> txs, std::uint64_t timestamp) {
  auto candidate = state.build_candidate_block(miner, std::move(txs), timestamp);
  if (!candidate.ok())
    throw std::runtime_error("no candidate block: " + candidate.error().display());
  return mined(std::move(candidate->block));
}

state::ChainState genesis_state(std::uint64_t chain_id, const std::string& miner,
                                std::uint64_t timestamp) {
  state::ChainState s(chain_id);
  auto applied = s.apply_block(state::ChainState::genesis_block(chain_id, miner, timestamp));
  if (!applied.ok()) throw std::runtime_error("genesis refused: " + applied.error().display());
  return s;
}

std::vector<state::Block> chain_of(state::ChainState base, const std::string& miner, int n,
                                   std::uint64_t timestamp) {
  std::vector<state::Block> blocks;
  for (int i = 0; i < n; ++i) {
    blocks.push_back(next_block(base, miner, {}, timestamp));
    // Moves the local copy of the state forward. With n = 3, the second block builds on the state
    // after the first and the third on the state after the second; without this step all three
    // would build on the same state.
    auto applied = base.apply_block(blocks.back());
    if (!applied.ok()) throw std::runtime_error("own block refused: " + applied.error().display());
  }
  return blocks;
}

}  // namespace rilo::testing
