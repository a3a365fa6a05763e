#include "node/prepared_blocks.hpp"

#include <utility>

#include "rilo/wire/hex.hpp"

namespace rilo::node {

const state::TxSigner* PreparedSignatures::known_signer(const wire::SignedTransaction& tx) const {
  auto it = known_.find(&tx);
  // A full comparison costs far less than the check it stands for.
  if (it == known_.end() || !(it->second.checked == tx)) return nullptr;
  return &it->second.signer;
}

void PreparedSignatures::add(const wire::SignedTransaction& tx, wire::SignedTransaction checked,
                             state::TxSigner signer) {
  known_.emplace(&tx, Known{std::move(checked), std::move(signer)});
}

std::set<std::string, std::less<>> hex_names(const std::vector<Hash32>& hashes) {
  std::set<std::string, std::less<>> names;
  for (const auto& hash : hashes) names.insert(wire::to_hex(hash));
  return names;
}

std::vector<BlockMadeAhead> PreparedBlocks::made_ahead_from(std::size_t first,
                                                            std::size_t count) const {
  std::vector<BlockMadeAhead> out;
  out.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) out.push_back(made_ahead(i));
  return out;
}

}  // namespace rilo::node
