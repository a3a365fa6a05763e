/*
 * Walks the keccak chain forward from the secret, max_steps hashes for the root and fewer for a
 * voucher.
 */
#include "tx/voucher.hpp"

#include "rilo/crypto/keccak.hpp"

namespace rilo::wallet {
namespace {

Hash32 hash_times(const Secret32& secret, std::uint32_t times) {
  Hash32 h = secret.bytes;
  for (std::uint32_t i = 0; i < times; ++i) h = crypto::keccak_256(h);
  return h;
}

}  // namespace

Hash32 chain_root(const Secret32& secret, std::uint32_t max_steps) {
  return hash_times(secret, max_steps);
}

Result<Hash32, std::string> voucher_for(const Secret32& secret, std::uint32_t max_steps,
                                        std::uint32_t steps) {
  // Tested before the unsigned subtraction below, which would wrap for steps above max_steps. With
  // max_steps 10, 3 steps take 7 hashes.
  if (steps == 0 || steps > max_steps) {
    return make_err("steps must be between 1 and " + std::to_string(max_steps) +
                    " for this channel");
  }
  return hash_times(secret, max_steps - steps);
}

}  // namespace rilo::wallet
