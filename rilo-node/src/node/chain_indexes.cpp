#include "node/chain_indexes.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "node/tx_direction.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

namespace {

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

// The block's own hash as bytes, or nothing when its hash text is not 32 bytes of hex.
std::optional<Hash32> stored_block_hash(const state::Block& block) {
  auto hash = wire::decode_hex32(block.hash);
  if (!hash.ok()) return std::nullopt;
  return hash.value();
}

}  // namespace

std::size_t HashHeightIndex::HashOfHash::operator()(const Hash32& h) const {
  // Transaction hashes are uniformly distributed already.
  std::size_t out = 0;
  std::memcpy(&out, h.data(), sizeof out);
  return out;
}

void HashHeightIndex::add_block(std::uint64_t height, std::span<const Hash32> tx_hashes) {
  for (const Hash32& hash : tx_hashes) heights_.insert_or_assign(hash, height);
  if (height >= next_height_) next_height_ = height + 1;
}

std::optional<std::uint64_t> HashHeightIndex::find(const Hash32& tx_hash) const {
  auto it = heights_.find(tx_hash);
  if (it == heights_.end()) return std::nullopt;
  return it->second;
}

void HashHeightIndex::truncate(std::uint64_t height) {
  std::erase_if(heights_, [height](const auto& entry) { return entry.second >= height; });
  next_height_ = std::min(next_height_, height);
}

void AddressIndex::truncate(std::uint64_t height) {
  for (auto it = heights_.begin(); it != heights_.end();) {
    auto& heights = it->second;
    heights.erase(std::lower_bound(heights.begin(), heights.end(), height), heights.end());
    it = heights.empty() ? heights_.erase(it) : std::next(it);
  }
  next_height_ = std::min(next_height_, height);
}

void ChainIndexes::truncate(std::uint64_t height) {
  tx_.truncate(height);
  block_hashes_.truncate(height);
  address_.truncate(height);
}

void AddressIndex::note(const std::string& address, std::uint64_t height) {
  auto& heights = heights_[address];
  if (heights.empty() || heights.back() != height) heights.push_back(height);
}

void AddressIndex::add_block(std::uint64_t height, std::span<const wire::SignedTransaction> txs) {
  for (const auto& tx : txs) {
    for (const auto& address : concerned_addresses(tx)) note(address, height);
  }
  if (height >= next_height_) next_height_ = height + 1;
}

std::span<const std::uint64_t> AddressIndex::heights_for(const std::string& address) const {
  auto it = heights_.find(address);
  if (it == heights_.end()) return {};
  return it->second;
}

void ChainIndexes::catch_up(const PersistentChain& chain) {
  if (!chain.has_any_blocks()) return;
  const std::uint64_t tip = chain.state().height;
  std::vector<Hash32> hashes;
  for (std::uint64_t height = tx_.next_height(); height <= tip; ++height) {
    hashes.clear();
    auto block = chain.get_block(height);
    if (block) {
      for (const auto& tx : block->txs) {
        if (auto h = wire::tx_hash(tx); h.ok()) hashes.push_back(h.value());
      }
    }
    tx_.add_block(height, hashes);
    std::optional<Hash32> own = block ? stored_block_hash(*block) : std::nullopt;
    block_hashes_.add_block(height, own ? std::span(&*own, 1) : std::span<const Hash32>());
    address_.add_block(height,
                       block ? std::span(block->txs) : std::span<const wire::SignedTransaction>());
  }
}

std::optional<ConfirmedTx> ChainIndexes::find_confirmed(const PersistentChain& chain,
                                                        const Hash32& hash) {
  if (!chain.has_any_blocks()) return std::nullopt;
  catch_up(chain);
  auto indexed = tx_.find(hash);
  if (!indexed) return std::nullopt;
  const std::uint64_t tip = chain.state().height;
  auto found = confirmed_at(chain, *indexed, hash);
  for (std::uint64_t height = tip + 1; !found && height-- > 0;) {
    found = confirmed_at(chain, height, hash);
  }
  if (found) found->tip_height = tip;
  return found;
}

std::vector<state::Block> ChainIndexes::blocks_concerning(const PersistentChain& chain,
                                                          const std::string& address,
                                                          std::uint64_t tx_limit) {
  std::vector<state::Block> out;
  if (!chain.has_any_blocks() || tx_limit == 0) return out;
  catch_up(chain);
  auto heights = address_.heights_for(address);
  std::uint64_t concerning = 0;
  for (auto it = heights.rbegin(); it != heights.rend() && concerning < tx_limit; ++it) {
    auto block = chain.get_block(*it);
    if (!block) continue;
    for (const auto& tx : block->txs) {
      if (tx_direction(tx, address)) ++concerning;
    }
    out.push_back(std::move(*block));
  }
  return out;
}

bool ChainIndexes::holds_block(const PersistentChain& chain, const Hash32& hash) {
  if (!chain.has_any_blocks()) return false;
  catch_up(chain);
  return block_hashes_.find(hash).has_value();
}

std::optional<state::Block> ChainIndexes::find_block(const PersistentChain& chain,
                                                     const Hash32& hash) {
  if (!chain.has_any_blocks()) return std::nullopt;
  catch_up(chain);
  auto height = block_hashes_.find(hash);
  if (!height) return std::nullopt;
  auto block = chain.get_block(*height);
  if (!block || stored_block_hash(*block) != hash) return std::nullopt;
  return block;
}

}  // namespace rilo::node
