/*
 * Checks a Keccak hash chain of a given number of steps between a preimage and a root, through the
 * caller's verifier or, when that pointer is null, directly with crypto::verify_keccak_chain.
 */
#include "rilo/state/hash_chain_verifier.hpp"

#include "rilo/crypto/hash_chain.hpp"

namespace rilo::state {

bool PlainHashChainVerifier::verify(const Hash32& root, const Hash32& preimage,
                                    std::uint32_t steps) const {
  return crypto::verify_keccak_chain(root, preimage, steps);
}

bool verify_chain_with(const HashChainVerifier* verifier, const Hash32& root,
                       const Hash32& preimage, std::uint32_t steps) {
  if (verifier != nullptr) return verifier->verify(root, preimage, steps);
  return crypto::verify_keccak_chain(root, preimage, steps);
}

}  // namespace rilo::state
