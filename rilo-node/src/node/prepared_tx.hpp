#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "rilo/common/types.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/tx_signer.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

// A transaction with what admission needs of it that depends on it alone, worked out once
// before the locks, so that under them only the checks against the state remain.
struct PreparedTx {
  wire::SignedTransaction tx;
  std::optional<std::string> hash_error;  // the hash's WireError text; nothing else is set then
  std::string hash_hex;
  std::optional<std::string> sender;  // wire::sender_of
  u128 fee = 0;           // an unreadable fee counts as 0 (apply_tx refuses such a tx anyway)
  std::size_t bytes = 0;  // compact JSON size (state::tx_json_size)
  // check_tx_signer of `tx` as it stands, when it was made ahead and passed; otherwise
  // apply_tx makes those checks itself (and refuses in its own words).
  std::optional<state::TxSigner> signer;
};

// Hash, sender, fee and size of `tx`; with `signatures` the signer checks too (through that
// verifier), without it they are left to apply_tx. Pure apart from the verifier's cache.
PreparedTx prepare_tx(wire::SignedTransaction tx, const state::SignatureVerifier* signatures);

// The verifier apply_tx is given for a prepared transaction: its signer, for that object only,
// and everything else from `fallback` (nullptr: crypto::verify_signature). Lives for one apply.
class PreparedSigner final : public state::SignatureVerifier {
 public:
  PreparedSigner(const PreparedTx& prepared, const state::SignatureVerifier* fallback)
      : prepared_(&prepared), fallback_(fallback) {}

  bool verify(ByteView message, ByteView signature, ByteView public_key) const override {
    return state::verify_with(fallback_, message, signature, public_key);
  }
  const state::TxSigner* known_signer(const wire::SignedTransaction& tx) const override;

 private:
  const PreparedTx* prepared_;
  const state::SignatureVerifier* fallback_;
};

}  // namespace rilo::node
