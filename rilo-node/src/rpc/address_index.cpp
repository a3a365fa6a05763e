/*
 * Records block heights under each address a block's transactions concern. A lookup returns a view
 * into the stored list, so it must not be kept across a later add_block.
 */
#include "rpc/address_index.hpp"

#include "rpc/tx_direction.hpp"

namespace rilo::rpc {

std::vector<std::string> concerned_addresses(const wire::SignedTransaction& tx) {
  if (const auto* t = std::get_if<wire::Transfer>(&tx.payload)) return {t->sender, t->recipient};
  if (const auto* o = std::get_if<wire::OpenChannel>(&tx.payload)) return {o->sender, o->recipient};
  if (auto signer = signer_address(tx)) return {std::move(*signer)};
  return {};
}

void AddressIndex::note(const std::string& address, std::uint64_t height) {
  auto& heights = heights_[address];
  // Comparing with the last height is enough while heights ascend: two transactions in block 7
  // leave a single 7.
  if (heights.empty() || heights.back() != height) heights.push_back(height);
}

void AddressIndex::add_block(std::uint64_t height, std::span<const wire::SignedTransaction> txs) {
  for (const auto& tx : txs) {
    for (const auto& address : concerned_addresses(tx)) note(address, height);
  }
  // Blocks without transactions move this on too.
  if (height >= next_height_) next_height_ = height + 1;
}

std::span<const std::uint64_t> AddressIndex::heights_for(const std::string& address) const {
  auto it = heights_.find(address);
  if (it == heights_.end()) return {};
  return it->second;
}

}  // namespace rilo::rpc
