// Lookups of the stored chain by transaction hash, block hash and address, answered from the
// index entries the store keeps level with its blocks (node/stored_indexes.hpp). They answer
// what a scan of the stored main-chain blocks from the tip downward would: a block missing
// from the store or unreadable is passed over. Used under the chain lock, as the store is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/store.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"

namespace rilo::node {

// A transaction found in a stored block.
struct ConfirmedTx {
  state::Block block;
  std::size_t position = 0;  // index into block.txs
  std::uint64_t tip_height = 0;
};

// A reader over one store's indexes; holds nothing of its own.
class ChainIndexes {
 public:
  explicit ChainIndexes(const PersistentChain& chain) : chain_(chain) {}

  // The highest stored block holding `hash` and its first such transaction; should the store
  // disagree with the index, the blocks are scanned from the tip down.
  std::optional<ConfirmedTx> find_confirmed(const Hash32& hash) const;
  // The stored blocks concerning `address`, highest first, stopping once they hold
  // `tx_limit` concerning transactions or more.
  std::vector<state::Block> blocks_concerning(const std::string& address,
                                              std::uint64_t tx_limit) const;
  // Whether a main-chain block of hash `hash` is indexed; reads no block once the chain is
  // past its genesis, so it is cheap enough to ask for every block a peer offers.
  bool holds_block(const Hash32& hash) const;
  // The stored block whose hash is `hash`, or nothing.
  std::optional<state::Block> find_block(const Hash32& hash) const;

 private:
  // Calls `visit` with every main-chain height that may hold an entry under `prefix`, highest
  // first, until it returns false: the heights not indexed yet, then the indexed ones.
  void visit_heights(std::string_view prefix,
                     const std::function<bool(std::uint64_t height)>& visit) const;

  const PersistentChain& chain_;
};

}  // namespace rilo::node
