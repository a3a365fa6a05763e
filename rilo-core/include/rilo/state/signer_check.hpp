// SignerCheck: the checks of apply_tx that read the transaction alone, made ahead of any state.
//
// After the chain id, apply_tx checks the fee (readable, at least BASE_TX_FEE_PULSE), the hex
// of the public key and the signature, the signer's address and the signature over the
// signing preimage; none of them reads the state. check_signer makes exactly those checks, so
// a node can make them once before it takes its locks; StateJournal::apply_tx given the
// outcome checks the chain id and then goes on from it instead of checking again. Answers are
// unchanged: the same refusals, in the same order.
#pragma once

#include <optional>
#include <string>

#include "rilo/common/types.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/state_error.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

struct SignerCheck {
  std::optional<StateError> refusal;  // the first of the checks that failed, if any
  std::string signer;                 // the signing key's address when none failed
  u128 fee = 0;                       // the fee read, when none failed
};

// Those checks of `tx`, the signature through `verifier` (nullptr: crypto::verify_signature).
// Pure; the outcome is only valid for this very transaction.
SignerCheck check_signer(const wire::SignedTransaction& tx, const SignatureVerifier* verifier);

}  // namespace rilo::state
