/*
 * Checks that verify_keccak_chain accepts a hash only when it lies exactly the given number of
 * Keccak-256 steps from the preimage, and refuses counts that are one too high or too low.
 */
#include "rilo/crypto/hash_chain.hpp"

#include <gtest/gtest.h>

#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {
namespace {

TEST(HashChain, CountsStepsExactly) {
  const Hash32 preimage = sha3_256(Bytes{7});
  const Hash32 one = keccak_256(preimage);
  const Hash32 two = keccak_256(one);
  Hash32 many = preimage;
  for (int i = 0; i < 1000; ++i) many = keccak_256(many);

  // Zero steps are refused even though the two hashes are equal, so equality alone does not make a
  // chain.
  EXPECT_FALSE(verify_keccak_chain(preimage, preimage, 0));
  EXPECT_FALSE(verify_keccak_chain(one, preimage, 0));
  EXPECT_TRUE(verify_keccak_chain(one, preimage, 1));
  // SHA3-256 and Keccak-256 differ in their padding, so the same input gives different hashes.
  EXPECT_FALSE(verify_keccak_chain(sha3_256(preimage), preimage, 1));  // not SHA3
  EXPECT_TRUE(verify_keccak_chain(two, preimage, 2));
  EXPECT_FALSE(verify_keccak_chain(one, preimage, 2));
  EXPECT_FALSE(verify_keccak_chain(two, preimage, 1));
  EXPECT_TRUE(verify_keccak_chain(many, preimage, 1000));
  EXPECT_FALSE(verify_keccak_chain(many, preimage, 999));
}

}  // namespace
}  // namespace rilo::crypto
