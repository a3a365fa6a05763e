/*
 * Checks that vouchers form a Keccak-256 chain, where hashing the voucher for k steps k times
 * gives the root and the voucher for the full count is the secret itself.
 */
#include "tx/voucher.hpp"

#include <gtest/gtest.h>

#include "rilo/crypto/hash_chain.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::wallet {
namespace {

TEST(Voucher, EveryVoucherHashesBackToTheRootInItsSteps) {
  Secret32 secret;
  secret.bytes[0] = 9;
  const std::uint32_t max_steps = 10;
  const Hash32 root = chain_root(secret, max_steps);
  for (std::uint32_t k = 1; k <= max_steps; ++k) {
    auto v = voucher_for(secret, max_steps, k);
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE(crypto::verify_keccak_chain(root, *v, k)) << k;
    // One hash more overshoots the root, so a voucher cannot pass for an extra step.
    EXPECT_FALSE(crypto::verify_keccak_chain(root, *v, k + 1)) << k;
  }
  // The voucher for k steps hashes to the one for k - 1.
  EXPECT_EQ(crypto::keccak_256(*voucher_for(secret, max_steps, 7)),
            *voucher_for(secret, max_steps, 6));
  EXPECT_EQ(*voucher_for(secret, max_steps, max_steps), secret.bytes);
  EXPECT_FALSE(voucher_for(secret, max_steps, 0).ok());
  EXPECT_FALSE(voucher_for(secret, max_steps, 11).ok());
}

}  // namespace
}  // namespace rilo::wallet
