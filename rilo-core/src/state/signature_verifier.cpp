/*
 * Checks a signature through the supplied verifier, or with crypto::verify_signature when the
 * pointer is null.
 */
#include "rilo/state/signature_verifier.hpp"

#include "rilo/crypto/keys.hpp"

namespace rilo::state {

bool verify_with(const SignatureVerifier* verifier, ByteView message, ByteView signature,
                 ByteView public_key) {
  if (verifier != nullptr) return verifier->verify(message, signature, public_key);
  return crypto::verify_signature(message, signature, public_key);
}

}  // namespace rilo::state
