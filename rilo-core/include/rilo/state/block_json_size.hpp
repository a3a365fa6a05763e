// Compact JSON sizes of blocks as the store and peers write them (to_json of block.hpp),
// composed from the sizes of their parts, so that a block under assembly can be measured one
// transaction at a time instead of being written again for each.
#pragma once

#include <cstddef>

#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

// Bytes of the transaction's compact JSON, as it stands inside a block's txs array.
std::size_t tx_json_size(const wire::SignedTransaction& tx);

// Bytes of to_json(block) as if block.txs were empty; the transactions are not read.
std::size_t block_json_size_without_txs(const Block& block);

// Bytes of a block whose form without transactions measures `without_txs`, holding `count`
// transactions that measure `txs_bytes` together: they and one comma between each two.
constexpr std::size_t block_json_size(std::size_t without_txs, std::size_t txs_bytes,
                                      std::size_t count) {
  return without_txs + txs_bytes + (count > 0 ? count - 1 : 0);
}

// Bytes of to_json(block), from its parts.
std::size_t block_json_size(const Block& block);

}  // namespace rilo::state
