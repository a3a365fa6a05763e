// Plain sample values for message tests: well-formed, not valid on any chain.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace rilo::p2p::testing
