#include "node/side_branches.hpp"

#include <algorithm>

#include "rilo/state/block_json_size.hpp"

namespace rilo::node {

const SideBlock* SideBranches::find(const std::string& hash) const {
  auto it = blocks_.find(hash);
  return it == blocks_.end() ? nullptr : &it->second;
}

void SideBranches::add(state::Block block, bool validated) {
  if (contains(block.hash)) return;
  const std::string hash = block.hash;
  const std::string parent = block.header.prev_hash;
  const std::size_t bytes = state::block_json_size(block);
  const std::uint64_t arrival = next_arrival_++;
  blocks_.emplace(hash, SideBlock{std::move(block), bytes, arrival, validated});
  children_.emplace(parent, hash);
  by_arrival_.emplace(arrival, hash);
  bytes_ += bytes;
  while (!by_arrival_.empty() && (blocks_.size() > max_blocks_ || bytes_ > max_bytes_))
    erase(by_arrival_.begin()->second);
}

void SideBranches::remove(const std::vector<std::string>& hashes) {
  for (const auto& hash : hashes) erase(hash);
}

void SideBranches::drop_at_or_below(std::uint64_t height) {
  std::vector<std::string> deep;
  for (const auto& [hash, side] : blocks_)
    if (side.block.header.height <= height) deep.push_back(hash);
  remove(deep);
}

void SideBranches::erase(const std::string& hash) {
  auto it = blocks_.find(hash);
  if (it == blocks_.end()) return;
  auto [first, last] = children_.equal_range(it->second.block.header.prev_hash);
  for (auto child = first; child != last; ++child) {
    if (child->second == hash) {
      children_.erase(child);
      break;
    }
  }
  by_arrival_.erase(it->second.arrival);
  bytes_ -= it->second.json_bytes;
  blocks_.erase(it);
}

std::vector<const SideBlock*> SideBranches::branch_to(const std::string& tip_hash) const {
  std::vector<const SideBlock*> branch;
  // Bounded by the pool's size: a hash chain cannot loop, but damaged input must not hang us.
  for (const SideBlock* at = find(tip_hash); at != nullptr && branch.size() <= blocks_.size();
       at = find(at->block.header.prev_hash)) {
    branch.push_back(at);
  }
  std::reverse(branch.begin(), branch.end());
  return branch;
}

std::vector<const SideBlock*> SideBranches::tips() const {
  std::vector<const SideBlock*> out;
  for (const auto& [hash, side] : blocks_)
    if (children_.count(hash) == 0) out.push_back(&side);
  return out;
}

std::vector<std::string> SideBranches::descendants_of(const std::string& hash) const {
  std::vector<std::string> out{hash};
  for (std::size_t i = 0; i < out.size() && out.size() <= blocks_.size() + 1; ++i) {
    auto [first, last] = children_.equal_range(out[i]);
    for (auto child = first; child != last; ++child) out.push_back(child->second);
  }
  return out;
}

}  // namespace rilo::node
