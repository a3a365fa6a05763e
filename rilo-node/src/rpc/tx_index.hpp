// TxIndex: where each transaction of the stored chain is, by hash.
//
// Maps a transaction hash to the highest height of an indexed block that holds it, so
// that a lookup answers what a scan from the tip downward would find first. Blocks are
// added in ascending height order; next_height() is the first height not yet indexed,
// so the owner can catch up with the store by adding the blocks from there to the tip.
// Not synchronised: the owner serialises access (the RPC layer uses it under `chain`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "rilo/common/types.hpp"

namespace rilo::rpc {

class TxIndex {
 public:
  std::uint64_t next_height() const { return next_height_; }

  // Records the block at `height` (>= next_height()) with its transaction hashes; a
  // height skipped over (a block missing from the store) simply holds nothing.
  void add_block(std::uint64_t height, std::span<const Hash32> tx_hashes);

  std::optional<std::uint64_t> find(const Hash32& tx_hash) const;
  std::size_t size() const { return heights_.size(); }

 private:
  struct HashOfHash {
    std::size_t operator()(const Hash32& h) const;
  };
  std::unordered_map<Hash32, std::uint64_t, HashOfHash> heights_;
  std::uint64_t next_height_ = 0;
};

}  // namespace rilo::rpc
