/*
 * Computes a whole hash chain from one repeated seed byte and keeps each element, so that finding
 * a preimage is a lookup and not a new round of hashing.
 */
#include "rilo/testing/hash_chain.hpp"

#include "rilo/crypto/keccak.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::testing {

TestHashChain::TestHashChain(std::uint32_t length, std::uint8_t seed_byte) {
  Hash32 h;
  h.fill(seed_byte);
  element.push_back(h);
  // The seed is already in place, so length hashes give length + 1 elements.
  for (std::uint32_t i = 0; i < length; ++i) element.push_back(h = crypto::keccak_256(h));
}

std::string TestHashChain::root_hex() const {
  return wire::to_hex(root());
}

const Hash32& TestHashChain::preimage(std::uint32_t steps) const {
  // Counts back from the root: a length of 10 gives 11 elements, so 3 steps pick index 7 and 0
  // steps the root itself. With more steps than the length the unsigned index wraps to a huge
  // value and at() throws.
  return element.at(element.size() - 1 - steps);
}

std::string TestHashChain::preimage_hex(std::uint32_t steps) const {
  return wire::to_hex(preimage(steps));
}

}  // namespace rilo::testing
