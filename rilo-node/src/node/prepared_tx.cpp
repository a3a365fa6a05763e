#include "node/prepared_tx.hpp"

#include <utility>

#include "rilo/state/block_json_size.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/signer.hpp"

namespace rilo::node {

PreparedTx prepare_tx(wire::SignedTransaction tx, const state::SignatureVerifier* signatures) {
  PreparedTx prepared;
  auto hash = wire::tx_hash_hex(tx);
  if (!hash.ok()) {
    prepared.hash_error = hash.error().display();
    prepared.tx = std::move(tx);
    return prepared;
  }
  prepared.hash_hex = std::move(hash).value();
  prepared.sender = wire::sender_of(tx);
  auto fee = wire::parse_u128_decimal(wire::payload_fee_text(tx.payload));
  prepared.fee = fee.ok() ? fee.value() : 0;
  prepared.bytes = state::tx_json_size(tx);
  if (signatures != nullptr) prepared.signer = state::check_signer(tx, signatures);
  prepared.tx = std::move(tx);
  return prepared;
}

}  // namespace rilo::node
