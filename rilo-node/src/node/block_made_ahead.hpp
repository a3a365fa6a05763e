#pragma once

#include <vector>

#include "node/block_text.hpp"
#include "rilo/common/types.hpp"

namespace rilo::node {

// What was made for a block ahead of its write, off the chain lock: its stored text and its
// transactions' hashes (wire::tx_hash, in order). Either may be missing; the write makes what
// is missing itself.
struct BlockMadeAhead {
  const BlockText* text = nullptr;
  const std::vector<Hash32>* tx_hashes = nullptr;
};

}  // namespace rilo::node
