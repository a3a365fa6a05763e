#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "rilo/state/block.hpp"

namespace rilo::node {

// The last few stored blocks read, parsed, by height. Lookups by transaction or block hash
// read the same few blocks again and again, and a large block costs far more to parse than to
// copy. Whoever writes a height must forget it first (forget_from). Not thread-safe: it lives
// in the store, under the chain lock.
class ParsedBlockCache {
 public:
  static constexpr std::size_t CAPACITY = 8;

  // The block cached at `height`, or null.
  std::shared_ptr<const state::Block> find(std::uint64_t height) const {
    for (const auto& [h, block] : entries_)
      if (h == height) return block;
    return nullptr;
  }
  // Keeps `block` as the one at `height`, dropping the oldest entry when full.
  void keep(std::uint64_t height, std::shared_ptr<const state::Block> block) {
    if (entries_.size() == CAPACITY) entries_.pop_front();
    entries_.emplace_back(height, std::move(block));
  }
  // Forgets every height from `height` up: they are about to be written or deleted.
  void forget_from(std::uint64_t height) {
    std::erase_if(entries_, [height](const auto& entry) { return entry.first >= height; });
  }

 private:
  std::deque<std::pair<std::uint64_t, std::shared_ptr<const state::Block>>> entries_;
};

}  // namespace rilo::node
