/*
 * Derives test keys from fixed seeds and caches them in 256 slots, one for each value the index
 * type can hold. One mutex covers both the lookup and the slow generation, so threads asking for
 * the same key cannot make it twice.
 */
#include "rilo/testing/keys.hpp"

#include <memory>
#include <mutex>

namespace rilo::testing {

std::array<std::uint8_t, 32> test_seed(std::uint8_t n) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(static_cast<std::uint8_t>(n + 1));
  return seed;
}

const crypto::KeyPair& test_key(std::uint8_t n) {
  static std::mutex mutex;
  static std::array<std::unique_ptr<const crypto::KeyPair>, 256> keys;
  const std::lock_guard lock(mutex);
  auto& slot = keys[n];
  if (!slot) {
    slot = std::make_unique<const crypto::KeyPair>(
        crypto::generate_keypair_from_seed(test_seed(n)).value());
  }
  // The reference outlives the lock: a filled slot is never replaced, and the key stays at its own
  // heap address.
  return *slot;
}

const std::string& test_address(std::uint8_t n) {
  return test_key(n).address;
}

}  // namespace rilo::testing
