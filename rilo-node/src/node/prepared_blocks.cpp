#include "node/prepared_blocks.hpp"

#include <utility>

namespace rilo::node {

const state::TxSigner* PreparedSignatures::known_signer(const wire::SignedTransaction& tx) const {
  auto it = known_.find(&tx);
  return it == known_.end() ? nullptr : &it->second;
}

void PreparedSignatures::add(const wire::SignedTransaction& tx, state::TxSigner signer) {
  known_.emplace(&tx, std::move(signer));
}

std::vector<const BlockText*> PreparedBlocks::texts_from(std::size_t first,
                                                         std::size_t count) const {
  std::vector<const BlockText*> out;
  out.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) out.push_back(text(i));
  return out;
}

}  // namespace rilo::node
