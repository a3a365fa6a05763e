#include "node/prepared_tx.hpp"

#include <utility>

#include "rilo/state/block_json_size.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/signer.hpp"

namespace rilo::node {

PreparedTx prepare_tx(wire::SignedTransaction tx, const state::SignatureVerifier* signatures) {
  PreparedTx prepared;
  prepared.tx = std::move(tx);
  const wire::SignedTransaction& kept = prepared.tx;
  auto hash = wire::tx_hash_hex(kept);
  if (!hash.ok()) {
    prepared.hash_error = hash.error().display();
    return prepared;
  }
  prepared.hash_hex = std::move(hash).value();
  prepared.sender = wire::sender_of(kept);
  auto fee = wire::parse_u128_decimal(wire::payload_fee_text(kept.payload));
  prepared.fee = fee.ok() ? fee.value() : 0;
  prepared.bytes = state::tx_json_size(kept);
  if (signatures != nullptr) {
    auto signer = state::check_tx_signer(kept, signatures);
    if (signer.ok()) prepared.signer = std::move(signer).value();
  }
  return prepared;
}

const state::TxSigner* PreparedSigner::known_signer(const wire::SignedTransaction& tx) const {
  if (&tx == &prepared_->tx && prepared_->signer) return &*prepared_->signer;
  return fallback_ != nullptr ? fallback_->known_signer(tx) : nullptr;
}

}  // namespace rilo::node
