/*
 * Measures the compact JSON length of transactions and blocks.
 */
#include "rilo/state/block_json_size.hpp"

#include <string>

#include "rilo/wire/transaction_json.hpp"

namespace rilo::state {

std::size_t tx_json_size(const wire::SignedTransaction& tx) {
  return wire::json_size(tx);
}

// Serializes a copy whose transaction list is empty, so the cost does not grow with the
// transactions.
std::size_t block_json_size_without_txs(const Block& block) {
  std::string out;
  append_json(out, Block{block.header, block.hash, block.pow_hash, {}});
  return out.size();
}

std::size_t block_json_size(const Block& block) {
  std::size_t txs_bytes = 0;
  for (const wire::SignedTransaction& tx : block.txs) txs_bytes += tx_json_size(tx);
  // The three-argument overload joins the parts; the count is passed as well as the bytes.
  return block_json_size(block_json_size_without_txs(block), txs_bytes, block.txs.size());
}

}  // namespace rilo::state
