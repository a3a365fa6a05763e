// Account keys: reproducible seeded key pairs through the ChaCha12 generator, exact length
// behaviour of signing and verification, tampering, and hedged signing.
#include "rilo/crypto/keys.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/ml_dsa65.hpp"
#include "rilo/crypto/seeded_rng.hpp"

namespace rilo::crypto {
namespace {

// EXPECT_TRUE records a failure but does not stop the test, so the error case returns an empty
// KeyPair instead of calling value() on an error.
KeyPair seeded(std::uint8_t first_byte) {
  std::array<std::uint8_t, 32> seed{};
  seed[0] = first_byte;
  auto pair = generate_keypair_from_seed(seed);
  EXPECT_TRUE(pair.ok());
  return pair.ok() ? pair.value() : KeyPair{};
}

TEST(Keys, SameSeedSameKeysOneBitElsewhere) {
  const KeyPair a = seeded(0), b = seeded(0), c = seeded(1);
  EXPECT_EQ(a.address, b.address);
  EXPECT_EQ(a.public_key, b.public_key);
  EXPECT_EQ(a.secret_key, b.secret_key);
  EXPECT_NE(a.address, c.address);
  EXPECT_NE(a.public_key, c.public_key);
  // The first 32 bytes of an ML-DSA secret key are rho, which also opens the public key, so this
  // shows that the seed change reaches the expanded key material.
  EXPECT_NE(Bytes(a.secret_key.begin(), a.secret_key.begin() + 32),
            Bytes(c.secret_key.begin(), c.secret_key.begin() + 32));
}

TEST(Keys, FieldsAgreeWithEachOther) {
  const KeyPair k = seeded(7);
  EXPECT_EQ(k.public_key.size(), 1952u);
  EXPECT_EQ(k.secret_key.size(), 4032u);
  EXPECT_EQ(k.address_hash, sha3_256(k.public_key));
  EXPECT_EQ(k.address, derive_address_from_pubkey(k.public_key).value());
  EXPECT_EQ(k.address.size(), 63u);
}

TEST(Keys, SeedReachesKeyGenerationThroughChaCha12Block0) {
  // xi must be words 0..7 of ChaCha12 block 0 for the seed as key (counter 0, stream 0).
  const std::array<std::uint8_t, 32> seed{};
  // Only the four constant words are listed and the other twelve start at zero. A test with
  // another seed would also have to load it into words 4..11.
  const std::uint32_t in[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  auto xi_with_rounds = [&](int rounds) {
    std::uint32_t out[16];
    chacha_block(in, out, rounds);
    ml_dsa65::Seed xi;
    // Each word is written lowest byte first: word 0 fills xi[0..3] and word 7 fills xi[28..31].
    for (int w = 0; w < 8; ++w)
      for (int b = 0; b < 4; ++b) xi[4 * w + b] = static_cast<std::uint8_t>(out[w] >> (8 * b));
    return xi;
  };
  const KeyPair k = generate_keypair_from_seed(seed).value();
  const auto chacha12 = ml_dsa65::keygen_internal(xi_with_rounds(12));
  // The 20-round block is the counterexample: it pins the round count, since a generator with
  // another count would give different keys for every stored seed.
  const auto chacha20 = ml_dsa65::keygen_internal(xi_with_rounds(20));
  EXPECT_EQ(k.public_key, Bytes(chacha12.public_key.begin(), chacha12.public_key.end()));
  EXPECT_NE(k.public_key, Bytes(chacha20.public_key.begin(), chacha20.public_key.end()));
}

TEST(Keys, SecretKeyOfWrongLengthIsRefused) {
  const KeyPair k = seeded(2);
  for (std::size_t size : {std::size_t{0}, std::size_t{4031}, std::size_t{4033}}) {
    Bytes sk = k.secret_key;
    // Size 4031 drops the last byte and 4033 adds a zero after an otherwise valid key, so in those
    // two cases the length alone must cause the refusal.
    sk.resize(size, 0);
    const auto sig = sign_message(Bytes{1, 2, 3}, sk);
    ASSERT_FALSE(sig.ok()) << size;
    EXPECT_EQ(sig.error().display(), "invalid secret key length or encoding") << size;
  }
}

TEST(Keys, SecretKeyOutsideTheShortRangeIsRefused) {
  Bytes sk = seeded(2).secret_key;
  // Offset 128 follows rho, K and tr (32 + 32 + 64 bytes). A nibble n stands for 4 - n, so only
  // 0..8 are in range. The length stays correct, which leaves the contents as the reason for
  // refusal.
  sk[128] = 0xff;  // first byte of s1: nibbles of 15 stand for -11
  const auto sig = sign_message(Bytes{1}, sk);
  ASSERT_FALSE(sig.ok());
  EXPECT_EQ(sig.error(), CryptoError::invalid_secret_key());
}

TEST(Keys, VerificationRejectsWrongLengthsAndTampering) {
  const KeyPair k = seeded(3);
  const Bytes msg = {'r', 'i', 'l', 'o'};
  const Bytes sig = sign_message(msg, k.secret_key).value();
  // The untouched signature has to verify first; otherwise the rejections below could pass for an
  // unrelated reason.
  ASSERT_TRUE(verify_signature(msg, sig, k.public_key));

  Bytes appended = msg;
  appended.push_back(0);
  EXPECT_FALSE(verify_signature(appended, sig, k.public_key));
  EXPECT_FALSE(verify_signature(msg, Bytes(sig.begin(), sig.end() - 1), k.public_key));
  Bytes longer_sig = sig;
  longer_sig.push_back(0);
  EXPECT_FALSE(verify_signature(msg, longer_sig, k.public_key));
  EXPECT_FALSE(verify_signature(msg, sig, Bytes(k.public_key.begin(), k.public_key.end() - 1)));
  Bytes longer_pk = k.public_key;
  longer_pk.push_back(0);
  EXPECT_FALSE(verify_signature(msg, sig, longer_pk));
  // one bit in c-tilde, in z, in the hint positions, in the hint counts; in rho and in t1
  for (std::size_t byte : {0, 48, 1700, 3247, 3300, 3308}) {
    // The signature holds c-tilde in bytes 0..47, z in 48..3247, hint positions in 3248..3302 and
    // hint counts in 3303..3308. Starting from a fresh copy keeps each probe to a single flipped
    // bit.
    Bytes bad = sig;
    bad[byte] ^= 0x01;
    EXPECT_FALSE(verify_signature(msg, bad, k.public_key)) << "signature byte " << byte;
  }
  for (std::size_t byte : {0, 31, 32, 1000, 1951}) {
    // Bytes 0..31 are rho and 32..1951 are t1, so the probes touch both ends of each field.
    Bytes bad = k.public_key;
    bad[byte] ^= 0x80;
    EXPECT_FALSE(verify_signature(msg, sig, bad)) << "public key byte " << byte;
  }
}

TEST(Keys, EmptyAndMegabyteMessagesSignAndVerify) {
  const KeyPair k = seeded(4);
  Bytes big(1 << 20);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + 7);
  for (const Bytes& msg : {Bytes{}, big}) {
    const auto sig = sign_message(msg, k.secret_key);
    ASSERT_TRUE(sig.ok());
    // The message enters the signature only through a hash, so the size is the same for zero bytes
    // and for 1048576.
    EXPECT_EQ(sig->size(), 3309u);
    EXPECT_TRUE(verify_signature(msg, *sig, k.public_key)) << msg.size();
  }
}

TEST(Keys, HedgedSignaturesDifferAndBothVerify) {
  const KeyPair k = seeded(5);
  const Bytes msg = {9, 9, 9};
  const Bytes a = sign_message(msg, k.secret_key).value();
  const Bytes b = sign_message(msg, k.secret_key).value();
  // Signing mixes in fresh randomness on each call, so tests must not compare a signature with a
  // stored one; verification is the check that holds.
  EXPECT_NE(a, b);
  EXPECT_TRUE(verify_signature(msg, a, k.public_key));
  EXPECT_TRUE(verify_signature(msg, b, k.public_key));
}

TEST(Keys, RandomKeyPairsAreFreshAndWork) {
  const KeyPair a = generate_keypair_random().value();
  const KeyPair b = generate_keypair_random().value();
  EXPECT_NE(a.public_key, b.public_key);
  const Bytes msg = {1};
  EXPECT_TRUE(verify_signature(msg, sign_message(msg, a.secret_key).value(), a.public_key));
  // The signature is well formed and valid under a's key, so only the mismatch with b's key can
  // make this fail.
  EXPECT_FALSE(verify_signature(msg, sign_message(msg, a.secret_key).value(), b.public_key));
}

}  // namespace
}  // namespace rilo::crypto
