// Internal: a Block around a header, with hash and pow_hash computed for its nonce.
#pragma once

#include <utility>
#include <vector>

#include "rilo/state/block.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state::detail {

inline Block sealed_block(BlockHeader header, std::vector<wire::SignedTransaction> txs) {
  Block block;
  block.hash = header.block_hash_hex();
  block.pow_hash = header.pow_hash_hex();
  block.header = std::move(header);
  block.txs = std::move(txs);
  return block;
}

}  // namespace rilo::state::detail
