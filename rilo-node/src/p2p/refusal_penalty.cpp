#include "p2p/refusal_penalty.hpp"

#include <array>

namespace rilo::p2p {

namespace {

constexpr std::string_view APPLY_FAILED = "block apply failed: ";

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::uint32_t block_refusal_points(std::string_view refusal) {
  // Anything else (the store's own failure, say) is not the peer's doing.
  if (!refusal.starts_with(APPLY_FAILED)) return 0;
  // A timestamp a little ahead may be fine later; another parent or height is a side branch.
  constexpr std::array<std::string_view, 3> innocent = {"ahead of the local clock",
                                                        "prev_hash mismatch", "expected height"};
  for (const auto part : innocent)
    if (contains(refusal, part)) return 0;
  return REFUSED_BLOCK_POINTS;
}

std::uint32_t tx_refusal_points(std::string_view refusal) {
  if (contains(refusal, "invalid ML-DSA-65 signature") ||
      contains(refusal, "hashchain verification failed"))
    return REFUSED_TX_POINTS;
  return 0;
}

}  // namespace rilo::p2p
