// The cheap look at a run of headers before any of its transactions is applied: a branch that
// claims more work is checked for the work it really carries first.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/block.hpp"

namespace rilo::state {

// Checks that the first header's prev_hash is `parent_hash` and each later one names the header
// before it, that heights rise by one, and that each work hash meets the header's own
// difficulty. The work they add up to (the sum of their difficulties, saturating), or the first
// failure: "header {h}: prev_hash does not link", "header {h}: height does not follow",
// "header {h}: PoW target not met".
Result<u128, std::string> check_branch_headers(std::string_view parent_hash,
                                               std::span<const BlockHeader> headers);

}  // namespace rilo::state
