// Keccak-256 hash chains for payment-channel tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rilo/common/types.hpp"

namespace rilo::testing {

// element[i] = keccak_256^i(seed), where the seed is 32 bytes all equal to seed_byte; the
// channel root is element[length].
struct TestHashChain {
  std::vector<Hash32> element;

  explicit TestHashChain(std::uint32_t length, std::uint8_t seed_byte = 7);
  const Hash32& root() const { return element.back(); }
  std::string root_hex() const;
  // The element from which `steps` hashes reach the root (steps <= length).
  const Hash32& preimage(std::uint32_t steps) const;
  std::string preimage_hex(std::uint32_t steps) const;
};

}  // namespace rilo::testing
