// SideBranches: blocks kept off the main chain, by hash, so that a branch which gathers more
// work than the tip can take its place. Held in memory only (peers send them again after a
// restart) and bounded by count, bytes and depth below the tip; the oldest arrivals go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rilo/state/block.hpp"

namespace rilo::node {

// The default bounds of the pool.
inline constexpr std::size_t SIDE_BRANCH_MAX_BLOCKS = 2048;
inline constexpr std::size_t SIDE_BRANCH_MAX_BYTES = 64u << 20;

struct SideBlock {
  state::Block block;
  std::size_t json_bytes = 0;
  std::uint64_t arrival = 0;
  bool validated = false;  // applied on its parent's state once (a former main-chain block)
};

class SideBranches {
 public:
  explicit SideBranches(std::size_t max_blocks = SIDE_BRANCH_MAX_BLOCKS,
                        std::size_t max_bytes = SIDE_BRANCH_MAX_BYTES)
      : max_blocks_(max_blocks), max_bytes_(max_bytes) {}

  bool contains(const std::string& hash) const { return blocks_.count(hash) != 0; }
  const SideBlock* find(const std::string& hash) const;
  std::size_t size() const { return blocks_.size(); }
  std::size_t bytes() const { return bytes_; }

  // Keeps `block` (a block already kept is left as it is), then drops the oldest arrivals
  // until the bounds hold again; the new block itself may be the one dropped when it alone is
  // over the byte bound.
  void add(state::Block block, bool validated);
  // Drops these blocks (unknown hashes are passed over).
  void remove(const std::vector<std::string>& hashes);
  // Drops every block at or below `height`: too deep below the tip to matter.
  void drop_at_or_below(std::uint64_t height);

  // The kept blocks from the lowest one whose parent is not kept up to `tip_hash`, ascending;
  // empty when `tip_hash` is not kept.
  std::vector<const SideBlock*> branch_to(const std::string& tip_hash) const;
  // The kept blocks that are no kept block's parent.
  std::vector<const SideBlock*> tips() const;
  // The hashes of `hash` and of every kept block built on it, directly or not.
  std::vector<std::string> descendants_of(const std::string& hash) const;

 private:
  void erase(const std::string& hash);

  std::size_t max_blocks_;
  std::size_t max_bytes_;
  std::unordered_map<std::string, SideBlock> blocks_;
  std::multimap<std::string, std::string> children_;  // parent hash -> child hash
  std::map<std::uint64_t, std::string> by_arrival_;
  std::size_t bytes_ = 0;
  std::uint64_t next_arrival_ = 0;
};

}  // namespace rilo::node
