#include "node/block_text.hpp"

#include <stdexcept>
#include <utility>

#include "rilo/wire/transaction_json.hpp"

namespace rilo::node {

namespace {

// The transactions are the block's last member: its JSON ends with their list and the brace.
constexpr std::string_view LIST_END = "]}";
constexpr std::string_view SEPARATOR = ",";

// The block's JSON with an empty transaction list, cut after the list's '['.
std::string head_of(const state::Block& block) {
  const state::Block shell{block.header, block.hash, block.pow_hash, {}};
  std::string text = state::to_json(shell);
  // The writer closes an empty list at once; anything else would be a changed block form.
  if (!std::string_view(text).ends_with("[]}"))
    throw std::logic_error("block JSON does not end with its transaction list");
  text.resize(text.size() - LIST_END.size());
  return text;
}

}  // namespace

BlockText::BlockText(std::string head, std::vector<std::string> tx_texts)
    : head_(std::move(head)), tx_texts_(std::move(tx_texts)) {}

BlockText BlockText::of(const state::Block& block) {
  std::vector<std::string> tx_texts;
  tx_texts.reserve(block.txs.size());
  for (const auto& tx : block.txs) tx_texts.push_back(wire::to_json(tx));
  return BlockText(head_of(block), std::move(tx_texts));
}

std::optional<BlockText> BlockText::from(const state::Block& block,
                                         std::vector<std::string> tx_texts) {
  if (tx_texts.size() != block.txs.size()) return std::nullopt;
  for (const auto& text : tx_texts) {
    if (text.empty()) return std::nullopt;
  }
  return BlockText(head_of(block), std::move(tx_texts));
}

std::vector<std::string_view> BlockText::pieces() const {
  std::vector<std::string_view> out;
  out.reserve(2 * tx_texts_.size() + 2);
  out.push_back(head_);
  for (std::size_t i = 0; i < tx_texts_.size(); ++i) {
    if (i != 0) out.push_back(SEPARATOR);
    out.push_back(tx_texts_[i]);
  }
  out.push_back(LIST_END);
  return out;
}

std::size_t BlockText::size() const {
  std::size_t total = head_.size() + LIST_END.size();
  for (const auto& text : tx_texts_) total += text.size();
  if (!tx_texts_.empty()) total += tx_texts_.size() - 1;
  return total;
}

std::string BlockText::joined() const {
  std::string out;
  out.reserve(size());
  for (const auto piece : pieces()) out += piece;
  return out;
}

}  // namespace rilo::node
