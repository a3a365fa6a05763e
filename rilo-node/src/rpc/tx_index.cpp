/*
 * Keeps a hash-to-height map that add_block fills and find reads.
 */
#include "rpc/tx_index.hpp"

#include <cstring>

namespace rilo::rpc {

std::size_t TxIndex::HashOfHash::operator()(const Hash32& h) const {
  // Transaction hashes are uniformly distributed already.
  std::size_t out = 0;
  std::memcpy(&out, h.data(), sizeof out);
  return out;
}

// A later call overwrites an earlier height, so ascending calls leave the highest: a hash in
// blocks 5 and 9 maps to 9, and next_height_ becomes 10.
void TxIndex::add_block(std::uint64_t height, std::span<const Hash32> tx_hashes) {
  for (const Hash32& hash : tx_hashes) heights_.insert_or_assign(hash, height);
  if (height >= next_height_) next_height_ = height + 1;
}

std::optional<std::uint64_t> TxIndex::find(const Hash32& tx_hash) const {
  auto it = heights_.find(tx_hash);
  if (it == heights_.end()) return std::nullopt;
  return it->second;
}

}  // namespace rilo::rpc
