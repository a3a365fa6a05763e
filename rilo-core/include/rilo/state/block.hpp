// Block and BlockHeader: the header, the two hashes its producer computed over it, and the
// transactions in the order they are applied.
//
// Hash inputs (no separators, no length prefixes; u64 big-endian; strings as their bytes,
// hex and decimal text not decoded):
//   pow input:   chain_id ‖ height ‖ prev_hash ‖ tx_root ‖ timestamp ‖ difficulty ‖ miner_address
//                (chain id before height; state_root, nonce and the amounts are not in it, so a
//                miner searches nonces over one fixed input)
//   block-hash input: pow input ‖ state_root ‖ nonce ‖ reward_pulse ‖ burned_pulse
// pow_hash = eval_rilo_rx_pow(pow input, nonce); block_hash = SHA3-256(block-hash input).
// These look only at the header, never at Block.hash, Block.pow_hash or the transactions.
//
// Plain values, deep copies; every function is pure and never fails except the readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

struct BlockHeader {
  std::uint64_t height = 0;
  std::uint64_t chain_id = 0;
  std::string prev_hash;
  std::string tx_root;
  std::string state_root;
  std::uint64_t timestamp = 0;
  std::uint64_t difficulty = 0;
  std::uint64_t nonce = 0;
  std::string miner_address;
  std::string reward_pulse;
  std::string burned_pulse;

  Bytes pow_input_bytes() const;
  Bytes block_hash_input_bytes() const;
  Hash32 pow_hash() const;
  Hash32 block_hash() const;
  std::string block_hash_hex() const;
  std::string pow_hash_hex() const;

  bool operator==(const BlockHeader&) const = default;
};

struct Block {
  BlockHeader header;
  std::string hash;      // block_hash_hex of the header
  std::string pow_hash;  // lowercase hex of the header's pow_hash
  std::vector<wire::SignedTransaction> txs;

  bool operator==(const Block&) const = default;
};

// Appends the compact JSON form (store, peer wire): members in declaration order, u64 as
// integers, the other header fields as strings, txs as transactions (transaction_json.hpp).
void append_json(std::string& out, const BlockHeader& header);
void append_json(std::string& out, const Block& block);
std::string to_json(const BlockHeader& header);
std::string to_json(const Block& block);

// The same members as documents (JSON-RPC sorts them by name).
wire::json::Value to_json_value(const BlockHeader& header);
wire::json::Value to_json_value(const Block& block);

// Every member required (the first missing one is named), duplicates refused, unknown members
// skipped, an array of the values accepted in place of an object; errors are the reader's
// descriptions (json_read.hpp), and a text that does not parse gives parse()'s description.
Result<BlockHeader, std::string> block_header_from_value(const wire::json::Value& value);
Result<BlockHeader, std::string> block_header_from_json(std::string_view text);
Result<Block, std::string> block_from_value(const wire::json::Value& value);
Result<Block, std::string> block_from_json(std::string_view text);

}  // namespace rilo::state
