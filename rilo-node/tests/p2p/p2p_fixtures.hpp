// Plain sample values for message tests: well-formed, not valid on any chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::p2p::testing {

inline wire::SignedTransaction sample_transaction(std::uint64_t nonce) {
  wire::SignedTransaction tx;
  tx.chain_id = 1;
  tx.nonce = nonce;
  tx.payload = wire::Transfer{"rilo1sender", "rilo1recipient", "5", "100000000"};
  tx.public_key_hex = std::string(16, 'a');
  tx.signature_hex = std::string(16, 'b');
  return tx;
}

inline state::Block sample_block(std::uint64_t height) {
  state::Block block;
  block.header.height = height;
  block.header.chain_id = 1;
  block.header.prev_hash = std::string(64, '0');
  block.header.tx_root = std::string(64, '1');
  block.header.state_root = std::string(64, '2');
  block.header.timestamp = 1700000000 + height;
  block.header.difficulty = 4;
  block.header.nonce = height * 7;
  block.header.miner_address = "rilo1miner";
  block.header.reward_pulse = "8000000000000";
  block.header.burned_pulse = "0";
  block.hash = std::string(64, 'c');
  block.pow_hash = std::string(64, 'd');
  block.txs = {sample_transaction(height), sample_transaction(height + 1)};
  return block;
}

// Header-only blocks 0..tip linked by prev_hash, each hash its header's own; blocks differ by
// `salt`. With `base`, the blocks below `fork_height` are base's own.
inline std::vector<state::Block> linked_chain(std::uint64_t tip, std::uint64_t salt,
                                              const std::vector<state::Block>* base = nullptr,
                                              std::uint64_t fork_height = 0) {
  std::vector<state::Block> chain;
  for (std::uint64_t h = 0; h <= tip; ++h) {
    if (base && h < fork_height) {
      chain.push_back(base->at(h));
      continue;
    }
    state::Block b;
    b.header.height = h;
    b.header.chain_id = 1;
    b.header.prev_hash = h == 0 ? std::string(64, '0') : chain.back().hash;
    b.header.nonce = salt;
    b.header.miner_address = "rilo1miner";
    b.hash = b.header.block_hash_hex();
    chain.push_back(std::move(b));
  }
  return chain;
}

// What a peer holding `chain` (indexed by height) answers to "GetBlocks" from `from`.
inline std::vector<state::Block> answer_from(const std::vector<state::Block>& chain,
                                             std::uint64_t from) {
  std::vector<state::Block> out;
  for (std::uint64_t h = from; h < chain.size() && out.size() < 64; ++h) out.push_back(chain[h]);
  return out;
}

}  // namespace rilo::p2p::testing
