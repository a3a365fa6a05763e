// Indexes of the stored chain, kept level with the store under the chain lock: where each
// transaction is (by hash), where each block is (by its hash) and which blocks concern each
// address. Blocks are added in
// ascending height order; a block missing from the store or unreadable is passed over (its
// height holds nothing), exactly as a scan of the stored blocks would pass it over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "node/store.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

// Hash (of a transaction, or of a block) -> the highest indexed height holding it, so a lookup
// answers what a scan from the tip downward would find first.
class HashHeightIndex {
 public:
  // The first height not yet indexed.
  std::uint64_t next_height() const { return next_height_; }
  // Records the block at `height` (>= next_height()); a skipped height holds nothing.
  void add_block(std::uint64_t height, std::span<const Hash32> tx_hashes);
  // The indexed height holding `tx_hash`, or nothing.
  std::optional<std::uint64_t> find(const Hash32& tx_hash) const;
  // How many distinct hashes are indexed.
  std::size_t size() const { return heights_.size(); }
  // Forgets every height from `height` up (the main chain changed there).
  void truncate(std::uint64_t height);

 private:
  struct HashOfHash {
    std::size_t operator()(const Hash32& h) const;
  };
  std::unordered_map<Hash32, std::uint64_t, HashOfHash> heights_;
  std::uint64_t next_height_ = 0;
};

// Address -> the ascending heights (no repeats) of indexed blocks holding a transaction that
// concerns it (concerned_addresses). Walking only these heights from the highest down finds
// what a walk over every block from the tip down finds.
class AddressIndex {
 public:
  // The first height not yet indexed.
  std::uint64_t next_height() const { return next_height_; }
  // Records the block at `height` (>= next_height()) with its transactions.
  void add_block(std::uint64_t height, std::span<const wire::SignedTransaction> txs);
  // Ascending heights; empty for an address no indexed block concerns.
  std::span<const std::uint64_t> heights_for(const std::string& address) const;
  // Forgets every height from `height` up.
  void truncate(std::uint64_t height);

 private:
  void note(const std::string& address, std::uint64_t height);

  std::unordered_map<std::string, std::vector<std::uint64_t>> heights_;
  std::uint64_t next_height_ = 0;
};

// A transaction found in a stored block.
struct ConfirmedTx {
  state::Block block;
  std::size_t position = 0;  // index into block.txs
  std::uint64_t tip_height = 0;
};

// The indexes, always advanced together, and the lookups the node answers from them.
class ChainIndexes {
 public:
  // Adds every stored block above what the indexes hold, up to the tip. Nothing without blocks.
  void catch_up(const PersistentChain& chain);
  // Forgets the blocks from `height` up, so that the next catch_up reads the new main chain
  // there.
  void truncate(std::uint64_t height);
  // The highest stored block holding `hash` and its first such transaction (caught up first);
  // should the store disagree with the index, the blocks are scanned from the tip down.
  std::optional<ConfirmedTx> find_confirmed(const PersistentChain& chain, const Hash32& hash);
  // The stored blocks concerning `address`, highest first (caught up first), stopping once
  // they hold `tx_limit` concerning transactions or more.
  std::vector<state::Block> blocks_concerning(const PersistentChain& chain,
                                              const std::string& address, std::uint64_t tx_limit);
  // Whether the indexes hold a main-chain block of hash `hash` (caught up first); reads no
  // block, so it is cheap enough to ask for every block a peer offers.
  bool holds_block(const PersistentChain& chain, const Hash32& hash);
  // The stored block whose hash is `hash` (caught up first), or nothing.
  std::optional<state::Block> find_block(const PersistentChain& chain, const Hash32& hash);

 private:
  HashHeightIndex tx_;
  HashHeightIndex block_hashes_;
  AddressIndex address_;
};

}  // namespace rilo::node
