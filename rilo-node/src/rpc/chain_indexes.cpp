/*
 * Walks from the first height not yet indexed to the tip and feeds each block to the hash index
 * and the address index.
 */
#include "rpc/chain_indexes.hpp"

#include <vector>

#include "rilo/wire/preimage.hpp"
#include "rpc/chain_access.hpp"

namespace rilo::rpc {

void catch_up_indexes(RpcContext& ctx, const node::PersistentChain& chain) {
  if (!chain.has_any_blocks()) return;
  const std::uint64_t tip = committed_state(chain).height;
  // Both indexes always advance together.
  std::vector<Hash32> hashes;
  for (std::uint64_t height = ctx.tx_index.next_height(); height <= tip; ++height) {
    hashes.clear();
    auto block = chain.get_block(height);
    if (block) {
      for (const auto& tx : block->txs) {
        // A transaction whose hash fails is not indexed by hash, but still reaches the address
        // index.
        if (auto h = wire::tx_hash(tx); h.ok()) hashes.push_back(h.value());
      }
    }
    // A missing block is added with empty lists, so the address index still moves past it.
    ctx.tx_index.add_block(height, hashes);
    ctx.address_index.add_block(
        height, block ? std::span(block->txs) : std::span<const wire::SignedTransaction>());
  }
}

}  // namespace rilo::rpc
