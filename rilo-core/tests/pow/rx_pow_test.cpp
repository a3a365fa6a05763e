/*
 * Pins the proof-of-work hash to fixed answers, then checks how it is put together. The seed is
 * the SHA3-256 of the input followed by the nonce, the tail is computed from that seed, and the
 * result is the SHA3-256 of seed then tail. Fixed answers catch a change in the output, while the
 * stage tests help show where it arose.
 */
#include "rilo/pow/rx_pow.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "rilo/crypto/keccak.hpp"
#include "rilo/wire/hex.hpp"

namespace {

using rilo::ByteView;
using rilo::Hash32;
using rilo::wire::to_hex;

// Borrows the characters without copying, so the text must outlive the view; the string literals
// passed here do.
ByteView text_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(RxPow, KnownAnswers) {
  Hash32 seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(to_hex(rilo::pow::rx_pow_tail(seed)),
            "46e33295d555a01490ccafd4945d8534af3c3f47c048bec2de76975a49c8e59e");
  EXPECT_EQ(to_hex(rilo::pow::eval_rilo_rx_pow(text_bytes("abc"), 7)),
            "f19e9d6f5c1875a0aeb07bce5d830b3e07c57345053f37e33398e88ef5a0906e");
}

TEST(RxPow, SeedTakesTheNonceLittleEndian) {
  // Nonce 7 takes eight bytes with the low byte first: 07, then seven zeros.
  const std::uint8_t abc_nonce7_le[] = {'a', 'b', 'c', 7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(rilo::pow::rx_pow_seed(text_bytes("abc"), 7), rilo::crypto::sha3_256(abc_nonce7_le));
}

TEST(RxPow, EvaluationIsSeedThenTailHashed) {
  const Hash32 seed = rilo::pow::rx_pow_seed(text_bytes("abc"), 7);
  const Hash32 tail = rilo::pow::rx_pow_tail(seed);
  rilo::crypto::Sha3_256 h;
  h.update(seed);
  h.update(tail);
  EXPECT_EQ(h.finish(), rilo::pow::eval_rilo_rx_pow(text_bytes("abc"), 7));
}

TEST(RxPow, NoncesAndInputsGiveUnrelatedHashes) {
  const Hash32 h0 = rilo::pow::eval_rilo_rx_pow(text_bytes("abc"), 0);
  const Hash32 h1 = rilo::pow::eval_rilo_rx_pow(text_bytes("abc"), 1);
  // Stored little-endian, this value is seven zeros and then 07, the bytes a big-endian 7 would
  // have.
  const Hash32 h_be = rilo::pow::eval_rilo_rx_pow(text_bytes("abc"), 0x0700000000000000);
  EXPECT_NE(h0, h1);
  EXPECT_NE(h_be, rilo::pow::eval_rilo_rx_pow(text_bytes("abc"), 7));
  EXPECT_NE(rilo::pow::eval_rilo_rx_pow(text_bytes(""), 0), h0);
  // Repeating an evaluation on the same thread (reused scratchpad) gives the same hash.
  EXPECT_EQ(rilo::pow::eval_rilo_rx_pow(text_bytes("abc"), 0), h0);
}

}  // namespace
