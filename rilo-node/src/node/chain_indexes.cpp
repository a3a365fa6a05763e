/*
 * Answers where a transaction, a block or an address stands in the stored chain. Each lookup hands
 * visit_heights a key prefix and a callback, receives candidate heights from the tip downward,
 * reads blocks as needed and ends the walk by returning false. Heights at or above indexed_count()
 * are offered without a known match, so the callbacks compare block contents there; below it the
 * heights come from the store's keys.
 */
#include "node/chain_indexes.hpp"

#include <algorithm>

#include "node/stored_indexes.hpp"
#include "node/tx_direction.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

namespace {

// A transaction that cannot be hashed matches nothing.
bool has_hash(const wire::SignedTransaction& tx, const Hash32& hash) {
  auto h = wire::tx_hash(tx);
  return h.ok() && h.value() == hash;
}

// The block at `height` with the position of its first transaction of hash `hash`.
std::optional<ConfirmedTx> confirmed_at(const PersistentChain& chain, std::uint64_t height,
                                        const Hash32& hash) {
  auto block = chain.get_block(height);
  if (!block) return std::nullopt;
  for (std::size_t i = 0; i < block->txs.size(); ++i) {
    if (has_hash(block->txs[i], hash)) return ConfirmedTx{std::move(*block), i, 0};
  }
  return std::nullopt;
}

// Whether the block's own hash text is the hex of `hash`.
bool is_block_of(const state::Block& block, const Hash32& hash) {
  auto own = wire::decode_hex32(block.hash);
  return own.ok() && own.value() == hash;
}

}  // namespace

void ChainIndexes::visit_heights(std::string_view prefix,
                                 const std::function<bool(std::uint64_t height)>& visit) const {
  if (!chain_.has_any_blocks()) return;
  const std::uint64_t tip = chain_.state().height;
  // With tip 9 and 8 heights indexed, the loop visits 9 and 8 unfiltered, then the prefix walk
  // yields entries of height 7 and below. The min keeps the bound at tip + 1 should the indexed
  // count run past the tip.
  const std::uint64_t indexed = std::min(chain_.indexed_count(), tip + 1);
  for (std::uint64_t h = tip + 1; h-- > indexed;) {
    if (!visit(h)) return;
  }
  chain_.store().visit_prefix_descending(prefix, [&](std::string_view key) {
    auto height = indexed_height(key);
    // Entries above the indexed heights cannot be level with the blocks: passed over.
    if (!height || *height >= indexed) return true;
    return visit(*height);
  });
}

std::optional<ConfirmedTx> ChainIndexes::find_confirmed(const Hash32& hash) const {
  std::optional<ConfirmedTx> found;
  bool listed = false;
  visit_heights(tx_index_prefix(hash), [&](std::uint64_t height) {
    // An indexed height ends the walk whether or not its block holds the transaction; a miss there
    // means store and index disagree and leads to the full scan below. A hash without an entry
    // gets no such scan.
    listed = height < chain_.indexed_count();
    found = confirmed_at(chain_, height, hash);
    return !found && !listed;
  });
  const std::uint64_t tip = chain_.state().height;
  if (listed) {
    for (std::uint64_t height = tip + 1; !found && height-- > 0;) {
      found = confirmed_at(chain_, height, hash);
    }
  }
  if (found) found->tip_height = tip;
  return found;
}

std::vector<state::Block> ChainIndexes::blocks_concerning(const std::string& address,
                                                          std::uint64_t tx_limit) const {
  std::vector<state::Block> out;
  if (tx_limit == 0) return out;
  std::uint64_t concerning = 0;
  visit_heights(address_index_prefix(address), [&](std::uint64_t height) {
    auto block = chain_.get_block(height);
    if (!block) return true;
    const auto before = concerning;
    for (const auto& tx : block->txs) {
      if (tx_direction(tx, address)) ++concerning;
    }
    // The limit counts transactions, yet blocks are returned whole: with a limit of 3 and two
    // concerning transactions per block, two blocks come back holding 4.
    if (concerning != before) out.push_back(std::move(*block));
    return concerning < tx_limit;
  });
  return out;
}

bool ChainIndexes::holds_block(const Hash32& hash) const {
  bool held = false;
  visit_heights(block_hash_index_prefix(hash), [&](std::uint64_t height) {
    if (height < chain_.indexed_count()) {
      // Below the indexed count the entry itself is the answer, so no block is read.
      held = true;
    } else if (auto block = chain_.get_block(height)) {
      held = is_block_of(*block, hash);
    }
    return !held;
  });
  return held;
}

std::optional<state::Block> ChainIndexes::find_block(const Hash32& hash) const {
  std::optional<state::Block> found;
  visit_heights(block_hash_index_prefix(hash), [&](std::uint64_t height) {
    auto block = chain_.get_block(height);
    if (block && is_block_of(*block, hash)) found = std::move(block);
    // As before: the highest indexed height decides, even when its block is unreadable.
    return !found && height >= chain_.indexed_count();
  });
  return found;
}

}  // namespace rilo::node
