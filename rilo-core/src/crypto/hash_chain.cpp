/*
 * Hashes preimage with Keccak-256 steps times and compares the result with root; zero steps fails
 * even if they are equal.
 */
#include "rilo/crypto/hash_chain.hpp"

#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {

bool verify_keccak_chain(const Hash32& root, const Hash32& preimage, std::uint32_t steps) {
  if (steps == 0) return false;
  Hash32 h = preimage;
  for (std::uint32_t i = 0; i < steps; ++i) h = keccak_256(h);
  return h == root;
}

}  // namespace rilo::crypto
