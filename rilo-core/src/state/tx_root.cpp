#include "rilo/crypto/keccak.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/roots.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

Result<std::string, StateError> ChainState::compute_tx_root(
    const std::vector<wire::SignedTransaction>& txs) {
  if (txs.empty()) {
    return wire::to_hex(crypto::sha3_256(
        {reinterpret_cast<const std::uint8_t*>(EMPTY_TXS_TAG.data()), EMPTY_TXS_TAG.size()}));
  }
  crypto::Sha3_256 hasher;
  for (const wire::SignedTransaction& tx : txs) {
    auto hash = wire::tx_hash(tx);
    if (!hash.ok()) return make_err(StateError(std::move(hash).error()));
    hasher.update(*hash);
  }
  return wire::to_hex(hasher.finish());
}

}  // namespace rilo::state
