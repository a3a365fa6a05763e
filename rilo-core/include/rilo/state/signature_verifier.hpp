// SignatureVerifier: how the transition rules check a transaction's ML-DSA-65 signature.
//
// apply_tx, apply_block and build_candidate_block take an optional verifier; without one
// (nullptr) they call crypto::verify_signature. A verifier must answer exactly as
// verify_signature would for the same message, signature and public key: it may remember
// answers it has computed (a node caches positive results across admission, candidate
// building and block acceptance), never guess one. The library itself keeps no verifier
// state; an implementation used from several threads does its own locking.
#pragma once

#include "rilo/common/types.hpp"

namespace rilo::state {

class SignatureVerifier {
 public:
  virtual bool verify(ByteView message, ByteView signature, ByteView public_key) const = 0;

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
