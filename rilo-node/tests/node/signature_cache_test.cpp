/*
 * Checks that the cache answers as a fresh signature check would, and reads its size to see what
 * was stored. The first two tests call the cache directly with messages signed by test keys. The
 * last goes through a node, where submitting a transaction fills the cache and extending the chain
 * with it adds nothing.
 */
#include "node/signature_cache.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../support/test_node.hpp"
#include "rilo/crypto/keys.hpp"

namespace rilo::node {
namespace {

using testing::test_key;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

struct Signed {
  Bytes message;
  Bytes signature;
};

Signed signed_by(const crypto::KeyPair& key, const std::string& text) {
  Bytes message = bytes_of(text);
  Bytes signature = crypto::sign_message(message, key.secret_key).value();
  return {std::move(message), std::move(signature)};
}

TEST(SignatureCache, AnswersAsVerificationAndRemembersOnlySuccesses) {
  SignatureCache cache;
  const auto& key = test_key(0);
  const Signed good = signed_by(key, "pay 5");
  Bytes flipped = good.signature;
  // Changes one bit and keeps the length, so the signature is wrong in content only, unlike the
  // short one below.
  flipped[100] ^= 1;

  struct Case {
    const char* name;
    Bytes message, signature, public_key;
    bool verifies;
  };
  const Case cases[] = {
      {"good", good.message, good.signature, key.public_key, true},
      {"good again (from the cache)", good.message, good.signature, key.public_key, true},
      {"other message", bytes_of("pay 6"), good.signature, key.public_key, false},
      {"flipped signature bit", good.message, flipped, key.public_key, false},
      {"other key", good.message, good.signature, test_key(1).public_key, false},
      {"short signature", good.message, Bytes(good.signature.begin(), good.signature.end() - 1),
       key.public_key, false},
  };
  // Asking twice would show a failure that was stored and then answered as a success.
  for (const Case& c : cases) {
    EXPECT_EQ(cache.verify(c.message, c.signature, c.public_key), c.verifies) << c.name;
    EXPECT_EQ(cache.verify(c.message, c.signature, c.public_key), c.verifies) << c.name;
  }
  EXPECT_EQ(cache.size(), 1u);  // the failures were never stored

  // Turning the cache off also leaves it empty, while verify still gives the right answer.
  cache.set_enabled(false);
  EXPECT_TRUE(cache.verify(good.message, good.signature, key.public_key));
  EXPECT_EQ(cache.size(), 0u);
}

TEST(SignatureCache, DropsTheOldestBeyondItsCapacity) {
  SignatureCache cache(2);
  const auto& key = test_key(0);
  const Signed a = signed_by(key, "a"), b = signed_by(key, "b"), c = signed_by(key, "c");
  // With room for two, c pushes out a, and the second a then pushes out b.
  for (const Signed* s : {&a, &b, &c, &a}) {
    EXPECT_TRUE(cache.verify(s->message, s->signature, key.public_key));
    EXPECT_LE(cache.size(), 2u);
  }
  EXPECT_EQ(cache.size(), 2u);
}

// Admission verifies and records; accepting the block that holds the transaction finds it.
TEST(SignatureCache, NodeVerifiesAnAdmittedTransactionOnce) {
  testing::NodeFixture node;
  auto tx = testing::signed_transfer(test_key(0), 0, test_key(2).address, 5);
  auto forged = testing::signed_transfer(test_key(0), 0, test_key(2).address, 6);
  // This signature covers the amount 5, not 6, so the node refuses the transfer and stores
  // nothing.
  forged.signature_hex = tx.signature_hex;
  EXPECT_FALSE(node.submit(forged).ok());
  EXPECT_EQ(node->signatures().size(), 0u);
  ASSERT_TRUE(node.submit(tx).ok());
  EXPECT_EQ(node->signatures().size(), 1u);
  node.extend({tx});
  EXPECT_EQ(node->signatures().size(), 1u);
  EXPECT_TRUE(node.pending().empty());
}

}  // namespace
}  // namespace rilo::node
