#include "node/block_precheck.hpp"

#include "rilo/state/block_checks.hpp"

namespace rilo::node {

namespace {

constexpr std::string_view APPLY_FAILED = "block apply failed: ";

}  // namespace

std::optional<BlockPrecheckRefusal> precheck_block(const state::Block& block,
                                                   const state::ChainState& parent,
                                                   std::uint64_t expected_height, std::uint64_t now,
                                                   const std::vector<Hash32>* tx_hashes) {
  const auto& header = block.header;
  if (header.height != expected_height || header.prev_hash != parent.tip_hash) return std::nullopt;
  auto root =
      tx_hashes != nullptr ? state::check_tx_root(block, *tx_hashes) : state::check_tx_root(block);
  if (!root.ok()) return BlockPrecheckRefusal{std::string(APPLY_FAILED) + root.error().display()};
  auto time = state::check_block_time(header, parent, now);
  if (!time.ok()) {
    return BlockPrecheckRefusal{std::string(APPLY_FAILED) + time.error().display(),
                                time.error().temporary()};
  }
  return std::nullopt;
}

}  // namespace rilo::node
