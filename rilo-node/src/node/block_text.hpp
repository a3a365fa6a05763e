#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/state/block.hpp"

namespace rilo::node {

// The stored text of a block, exactly state::to_json(block), kept in pieces: the block without
// its transactions up to the opening of their list, then each transaction's compact JSON. The
// store copies the pieces straight into its write batch, so a large block's text is never
// joined in one string, and texts made ahead on the verifier's workers are not made again
// under the chain lock.
class BlockText {
 public:
  // The text of `block`, its transactions serialised here one after another.
  static BlockText of(const state::Block& block);
  // The text of `block` from its transactions' texts made elsewhere (`tx_texts[i]` must be
  // wire::to_json(block.txs[i])); nothing when the count differs or a text is missing (empty).
  static std::optional<BlockText> from(const state::Block& block,
                                       std::vector<std::string> tx_texts);

  // Concatenated in order, the pieces are the block's compact JSON.
  std::vector<std::string_view> pieces() const;
  std::size_t size() const;
  // The whole text in one string (tests, diagnostics).
  std::string joined() const;

 private:
  BlockText(std::string head, std::vector<std::string> tx_texts);

  std::string head_;  // the block's JSON up to and including the '[' of its transaction list
  std::vector<std::string> tx_texts_;
};

}  // namespace rilo::node
