// Node::submit_tx: transaction admission.
#include <optional>

#include "node/node.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

boost::asio::awaitable<Result<std::string, std::string>> Node::submit_tx(wire::SignedTransaction tx,
                                                                         bool announce) {
  auto hash = wire::tx_hash_hex(tx);
  if (!hash.ok()) co_return make_err(hash.error().display());
  std::string hash_hex = std::move(hash).value();
  std::optional<wire::SignedTransaction> announcement;
  if (announce) announcement = tx;

  {
    auto chain = co_await locks_.chain();
    PersistentChain& store = chain->store;
    if (store.seen_tx_hashes().count(hash_hex) != 0) co_return hash_hex;
    const state::ChainState& committed = store.state();
    const std::uint64_t trial_height = committed.height + 1;
    const std::uint64_t trial_time = unix_time_now();

    auto mempool = co_await locks_.mempool_within(chain);
    auto admitted = mempool->admit(committed, store.state_version(), std::move(tx), trial_height,
                                   trial_time, &signatures_);
    if (!admitted.ok()) co_return make_err(admitted.error().display());
    // Recorded and appended before either lock is released: a block accepted meanwhile
    // prunes it, and a conflicting admission is tried after it.
    store.seen_tx_hashes().insert(hash_hex);
  }

  if (announcement) gossip_.send(OutboundGossip(std::move(*announcement)));
  co_return hash_hex;
}

}  // namespace rilo::node
