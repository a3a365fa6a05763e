// Node::accept_block and accept_blocks: block acceptance.
#include <algorithm>

#include "node/node.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

namespace {

std::set<std::string, std::less<>> tx_hashes_of(const state::Block& block) {
  std::set<std::string, std::less<>> hashes;
  for (const auto& tx : block.txs) {
    auto hash = wire::tx_hash_hex(tx);
    if (hash.ok()) hashes.insert(std::move(hash).value());
  }
  return hashes;
}

}  // namespace

boost::asio::awaitable<AcceptOutcome> Node::accept_block(state::Block block) {
  {
    auto chain = co_await locks_.chain();
    PersistentChain& store = chain->store;
    if (store.has_any_blocks() && block.header.height <= store.state().height) co_return false;
    // The change is kept only once the block is stored, so a failed write leaves the
    // committed state as the store knows it.
    auto saved = store.apply_and_save_block(block, &signatures_);
    if (!saved.ok()) co_return make_err(std::move(saved).error());
  }

  auto mined = tx_hashes_of(block);
  if (!mined.empty()) {
    auto mempool = co_await locks_.mempool();
    mempool->remove_mined(mined);
  }
  co_return true;
}

boost::asio::awaitable<std::uint64_t> Node::accept_blocks(std::vector<state::Block> blocks) {
  std::stable_sort(blocks.begin(), blocks.end(), [](const state::Block& a, const state::Block& b) {
    return a.header.height < b.header.height;
  });
  std::uint64_t stored = 0;
  for (auto& block : blocks) {
    auto outcome = co_await accept_block(std::move(block));
    if (outcome.ok() && outcome.value()) ++stored;
  }
  co_return stored;
}

}  // namespace rilo::node
