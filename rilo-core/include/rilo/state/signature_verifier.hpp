// SignatureVerifier: how the transition rules check a transaction's ML-DSA-65 signature.
//
// apply_tx, apply_block and build_candidate_block take an optional verifier; without one
// (nullptr) they call crypto::verify_signature. A verifier must answer exactly as
// verify_signature would for the same message, signature and public key: it may remember
// answers it has computed (a node caches positive results across admission, candidate
// building and block acceptance), never guess one. The library itself keeps no verifier
// state; an implementation used from several threads does its own locking.
//
// A verifier may also hand apply_tx the outcome of check_tx_signer (tx_signer.hpp) it already
// holds for one transaction object, computed by check_tx_signer itself for that very object,
// unchanged since; apply_tx then skips those checks.
#pragma once

#include "rilo/common/types.hpp"

namespace rilo::wire {
struct SignedTransaction;
}

namespace rilo::state {

struct TxSigner;

class SignatureVerifier {
 public:
  virtual bool verify(ByteView message, ByteView signature, ByteView public_key) const = 0;
  // The successful check_tx_signer outcome known for `tx` (this object), or nullptr.
  virtual const TxSigner* known_signer(const wire::SignedTransaction& tx) const {
    (void)tx;
    return nullptr;
  }

 protected:
  SignatureVerifier() = default;
  SignatureVerifier(const SignatureVerifier&) = default;
  SignatureVerifier& operator=(const SignatureVerifier&) = default;
  ~SignatureVerifier() = default;
};

// `verifier` when given, else crypto::verify_signature.
bool verify_with(const SignatureVerifier* verifier, ByteView message, ByteView signature,
                 ByteView public_key);

}  // namespace rilo::state
