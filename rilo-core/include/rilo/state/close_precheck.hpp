// precheck_close: apply_tx's answer for a channel close, found without hashing its chain.
//
// apply_tx runs, for a CloseChannel, the common checks (chain id, fee, key, signature), then
// the channel checks (exists, OPEN, signed by the recipient, 1 <= steps <= max_steps, the
// recipient's nonce), then the hash chain, and only then whether the settlement plus the
// recipient's balance covers the fee. precheck_close runs the same code up to the chain and
// also evaluates that last check, so that a node can refuse or queue a close before it (or its
// cache) spends up to 2^32 - 1 Keccak applications on it, and outside any lock.
#pragma once

#include <cstdint>
#include <optional>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/state_error.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

// The Keccak hash chain a close asks to verify: `steps` applications from `preimage` to `root`.
struct HashChainClaim {
  Hash32 root{};
  Hash32 preimage{};
  std::uint32_t steps = 0;
  bool operator==(const HashChainClaim&) const = default;
};

struct ClosePrecheck {
  // The chain apply_tx verifies next; empty when the transaction is not a CloseChannel (then
  // nothing was checked and apply_tx alone decides).
  std::optional<HashChainClaim> chain;
  // apply_tx's refusal should the chain verify (the fee not covered by settlement and
  // balance); empty when the close then applies.
  std::optional<StateError> refusal_if_chain_holds;
};

// On `state`, with signatures checked through `verifier` (nullptr: crypto::verify_signature):
// an error is exactly apply_tx's refusal of `tx` on that state, whatever the chain. Otherwise
// apply_tx answers HashchainFailed when `chain` does not verify, else `refusal_if_chain_holds`
// or success. Pure: changes nothing and keeps nothing; the answer holds for this state only.
Result<ClosePrecheck, StateError> precheck_close(const ChainState& state,
                                                 const wire::SignedTransaction& tx,
                                                 const SignatureVerifier* verifier = nullptr);

}  // namespace rilo::state
