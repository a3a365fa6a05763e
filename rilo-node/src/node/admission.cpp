// NodeShared::submit_tx and pending_nonce_for.
#include <optional>

#include "node/shared.hpp"
#include "rilo/wire/preimage.hpp"

namespace rilo::node {

boost::asio::awaitable<Result<std::string, std::string>> NodeShared::submit_tx(
    wire::SignedTransaction tx, bool announce) {
  auto hash = wire::tx_hash_hex(tx);
  if (!hash.ok()) co_return make_err(hash.error().display());
  std::string hash_hex = std::move(hash).value();
  std::optional<wire::SignedTransaction> announcement;
  if (announce) announcement = tx;

  {
    auto chain_guard = co_await chain.lock();
    if (chain_guard->seen_tx_hashes().count(hash_hex) != 0) co_return hash_hex;
    const state::ChainState& committed = chain_guard->state();
    const std::uint64_t trial_height = committed.height + 1;
    const std::uint64_t trial_time = unix_time_now();

    auto mempool_guard = co_await mempool.lock();
    auto admitted = mempool_guard->admit(committed, chain_guard->state_version(), std::move(tx),
                                         trial_height, trial_time, &signatures);
    if (!admitted.ok()) co_return make_err(admitted.error().display());
    // Recorded and appended before either lock is released: a block accepted meanwhile
    // prunes it, and a conflicting admission is tried after it.
    chain_guard->seen_tx_hashes().insert(hash_hex);
  }

  if (announcement) gossip.send(OutboundGossip(std::move(*announcement)));
  co_return hash_hex;
}

boost::asio::awaitable<std::uint64_t> NodeShared::pending_nonce_for(std::string address) {
  auto mempool_guard = co_await mempool.lock();
  co_return pending_nonce_in(mempool_guard->transactions(), address);
}

}  // namespace rilo::node
