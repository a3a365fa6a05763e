// Signing fills the key and a signature apply_tx accepts, or refuses and changes nothing.
#include "rilo/wire/sign_transaction.hpp"

#include <gtest/gtest.h>

#include "rilo/state/chain_state.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wire {
namespace {

using namespace rilo::testing;

TEST(SignTransaction, SignsWhatApplyTxVerifiesAndRefusesWithoutChanges) {
  const crypto::KeyPair& key = test_key(1);
  state::ChainState s(TEST_CHAIN_ID);
  s.accounts[key.address] = {RILO, 0};
  SignedTransaction tx{TEST_CHAIN_ID, 0, Transfer{key.address, test_address(2), "5", "100000000"},
                       "", ""};
  ASSERT_TRUE(sign_transaction(tx, key).ok());
  EXPECT_EQ(tx.public_key_hex, to_hex(key.public_key));
  EXPECT_TRUE(s.apply_tx(tx, 1, 0).ok());

  // A preimage that does not build: the wire error, as signing_preimage gives it.
  SignedTransaction bad_recipient{TEST_CHAIN_ID, 0,
                                  Transfer{key.address, "rilo1bad", "5", "100000000"}, "k", "s"};
  const SignedTransaction before = bad_recipient;
  auto refused = sign_transaction(bad_recipient, key);
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().key_failed());
  EXPECT_EQ(refused.error().display(), "crypto error: invalid rilo1 Bech32m address: parse failed");
  EXPECT_EQ(bad_recipient, before);

  // A secret key that does not sign: the crypto error, tx untouched.
  crypto::KeyPair broken = key;
  broken.secret_key.pop_back();
  SignedTransaction unsigned_tx = before;
  unsigned_tx.payload = Transfer{key.address, test_address(2), "5", "100000000"};
  const SignedTransaction unsigned_before = unsigned_tx;
  refused = sign_transaction(unsigned_tx, broken);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().key_failed());
  EXPECT_EQ(refused.error().display(), "invalid secret key length or encoding");
  EXPECT_EQ(unsigned_tx, unsigned_before);
}

}  // namespace
}  // namespace rilo::wire
