// What apply_tx learns about a transaction from its own fields, before any state is read
// (beyond its chain id): the fee and the address of the key that signed it. A node can work
// this out ahead, off its locks, and hand it back to apply_tx through its SignatureVerifier.
#pragma once

#include <string>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/state_error.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

class SignatureVerifier;

struct TxSigner {
  u128 fee = 0;
  std::string address;  // of the signing key
  bool operator==(const TxSigner&) const = default;
};

// apply_tx's checks of `tx` that read no state, in its order and with its errors: fee readable
// and at least BASE_TX_FEE_PULSE, both hex fields, a 1952-byte key with a derivable address,
// the signing preimage, the signature (through `verifier`, crypto::verify_signature when null).
Result<TxSigner, StateError> check_tx_signer(const wire::SignedTransaction& tx,
                                             const SignatureVerifier* verifier);

}  // namespace rilo::state
