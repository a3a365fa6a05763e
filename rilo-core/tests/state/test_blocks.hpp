// Test helpers for blocks: mining found by search, and resealing after an edit.
#pragma once

#include "rilo/pow/nonce_search.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/candidate.hpp"
#include "test_chain.hpp"

namespace rilo::state::testing {

// Recomputes hash and pow_hash after a test changed the header (nonce kept).
inline Block resealed(Block block) {
  block.hash = block.header.block_hash_hex();
  block.pow_hash = block.header.pow_hash_hex();
  return block;
}

// Puts in the first nonce that meets the header's difficulty and recomputes both hashes.
inline Block mined(Block block) {
  const Bytes input = block.header.pow_input_bytes();
  block.header.nonce =
      pow::search_nonce(input, block.header.difficulty, 0, ~0ull).found.value().nonce;
  return resealed(std::move(block));
}

// The next block on `s`, mined: what a miner would produce from the offered transactions.
inline Block next_block(const ChainState& s, std::vector<wire::SignedTransaction> txs,
                        std::uint64_t timestamp, const std::string& miner = addr(0)) {
  return mined(s.build_candidate_block(miner, std::move(txs), timestamp).value().block);
}

}  // namespace rilo::state::testing
