/*
 * Checks a run of headers that should extend a given parent and returns their summed difficulty as
 * work, stopping at the first header that fails its link, height or proof-of-work check. An empty
 * run gives 0.
 */
#include "rilo/state/branch_headers.hpp"

#include "rilo/pow/target.hpp"

namespace rilo::state {

Result<u128, std::string> check_branch_headers(std::string_view parent_hash,
                                               std::span<const BlockHeader> headers) {
  u128 work = 0;
  std::string expected_prev(parent_hash);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const BlockHeader& h = headers[i];
    const std::string at = "header " + std::to_string(h.height) + ": ";
    if (h.prev_hash != expected_prev) return make_err(at + "prev_hash does not link");
    // The first header has no predecessor in the span to compare heights with.
    if (i != 0 && h.height != headers[i - 1].height + 1)
      return make_err(at + "height does not follow");
    if (!pow::hash_meets_difficulty(h.pow_hash(), h.difficulty))
      return make_err(at + "PoW target not met");
    work = saturating_add(work, h.difficulty);
    expected_prev = h.block_hash_hex();
  }
  return work;
}

}  // namespace rilo::state
