// The checks a block passes before apply_block when this node accepts it: its body must give
// its header's tx_root and its timestamp must pass check_block_time against the parent (the
// committed state) and the local clock. apply_block examines neither. A block that does not
// extend the parent (height or prev_hash) is left to apply_block, which refuses it in its own
// words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"

namespace rilo::node {

struct BlockPrecheckRefusal {
  std::string text;        // "block apply failed: {the library's refusal}", as apply's own failures
  bool temporary = false;  // ahead of the clock: the same block may pass later
};

// Nothing when `block` may go on to apply_block on `parent` (whose next block has height
// `expected_height`); else why not. Changes nothing. `tx_hashes`, when given, are the hashes
// of the block's transactions worked out before (state::check_tx_root's second form).
std::optional<BlockPrecheckRefusal> precheck_block(const state::Block& block,
                                                   const state::ChainState& parent,
                                                   std::uint64_t expected_height, std::uint64_t now,
                                                   const std::vector<Hash32>* tx_hashes = nullptr);

}  // namespace rilo::node
