#include "rilo/crypto/keccak.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rilo/wire/hex.hpp"

namespace rilo::crypto {
namespace {

using wire::to_hex;

Bytes counting_bytes(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

struct Kat {
  const char* name;
  Bytes message;
  const char* sha3_256;
  const char* shake128_64;  // first 64 output bytes
  const char* shake256_64;
};

std::vector<Kat> fips202_kats() {
  return {
      {"empty",
       {},
       "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
       "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26"
       "3cb1eea988004b93103cfb0aeefd2a686e01fa4a58e8a3639ca8a1e3f9ae57e2",
       "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f"
       "d75dc4ddd8c0f200cb05019d67b592f6fc821c49479ab48640292eacb3b7c4be"},
      {"abc", text("abc"), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
       "5881092dd818bf5cf8a3ddb793fbcba74097d5c526a6d35f97b83351940f2cc8"
       "44c50af32acd3f2cdd066568706f509bc1bdde58295dae3f891a9a0fca578378",
       "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739"
       "d5a15bef186a5386c75744c0527e1faa9f8726e462a12a4feb06bd8801e751e4"},
      {"200 x a3", Bytes(200, 0xa3),
       "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787",
       "131ab8d2b594946b9c81333f9bb6e0ce75c3b93104fa3469d3917457385da037"
       "cf232ef7164a6d1eb448c8908186ad852d3f85a5cf28da1ab6fe343817197846",
       "cd8a920ed141aa0407a22d59288652e9d9f1a7ee0c1e7c1ca699424da84a904d"
       "2d700caae7396ece96604440577da4f3aa22aeb8857f961c4cd8e06f0ae6610b"},
  };
}

TEST(Keccak, Fips202KnownAnswers) {
  for (const Kat& kat : fips202_kats()) {
    SCOPED_TRACE(kat.name);
    EXPECT_EQ(to_hex(sha3_256(kat.message)), kat.sha3_256);
    Bytes out(64);
    shake128(kat.message, out);
    EXPECT_EQ(to_hex(out), kat.shake128_64);
    shake256(kat.message, out);
    EXPECT_EQ(to_hex(out), kat.shake256_64);
  }
}

TEST(Keccak, Keccak256KnownAnswersDifferFromSha3) {
  EXPECT_EQ(to_hex(keccak_256({})),
            "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
  EXPECT_EQ(to_hex(keccak_256(text("abc"))),
            "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
  EXPECT_NE(sha3_256({}), keccak_256({}));
}

// 135 bytes put the domain byte and the final 0x80 into one byte; 136 bytes need a block of
// padding only.
TEST(Keccak, PaddingEdgesAtTheRate) {
  struct Case {
    std::size_t length;
    const char* sha3;
    const char* keccak;
  };
  const Case cases[] = {
      {135, "fded8fd9d6551c601eeb3b7c6bc5e5cfd8aad1d015b7e9aaa9c9b9475231d5e2",
       "cbdfd9dee5faad3818d6b06f95a219fd290b0e1706f6a82e5a595b9ce9faca62"},
      {136, "cf3ccff92480a29160c2d38317c430e14749bfee1788106957dfe73f8c4930e5",
       "7ce759f1ab7f9ce437719970c26b0a66ff11fe3e38e17df89cf5d29c7d7f807e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Bytes msg = counting_bytes(c.length);
    EXPECT_EQ(to_hex(sha3_256(msg)), c.sha3);
    EXPECT_EQ(to_hex(keccak_256(msg)), c.keccak);
  }
}

// Feeding the same text in pieces of any size gives the one-shot digest, and finish() leaves
// the hasher ready for a new text.
TEST(Keccak, StreamingMatchesOneShotForAnySplit) {
  const Bytes msg = counting_bytes(1000);
  const ByteView view(msg);
  for (std::size_t piece : {1u, 7u, 8u, 135u, 136u, 137u, 168u, 500u}) {
    SCOPED_TRACE(piece);
    Sha3_256 sha3;
    Keccak256 keccak;
    Shake128 s128;
    Shake256 s256;
    for (std::size_t at = 0; at < msg.size(); at += piece) {
      const auto part = view.subspan(at, std::min(piece, msg.size() - at));
      sha3.update(part);
      keccak.update(part);
      s128.absorb(part);
      s256.absorb(part);
    }
    EXPECT_EQ(sha3.finish(), sha3_256(msg));
    EXPECT_EQ(keccak.finish(), keccak_256(msg));
    EXPECT_EQ(sha3.finish(), sha3_256({}));
    Bytes whole(400), cut(400);
    shake128(msg, whole);
    s128.squeeze(std::span(cut).first(piece % 400));
    s128.squeeze(std::span(cut).subspan(piece % 400));
    EXPECT_EQ(cut, whole);
    shake256(msg, whole);
    s256.squeeze(std::span(cut).first(piece % 400));
    s256.squeeze(std::span(cut).subspan(piece % 400));
    EXPECT_EQ(cut, whole);
  }
}

// The one-shot functions absorb and pad the whole text in one fused call; the streaming objects
// go through the sponge. Every length up to a few blocks of either rate, and outputs longer
// than a block, must agree.
TEST(Keccak, OneShotMatchesStreamingForEveryLength) {
  const Bytes msg = counting_bytes(600);
  for (std::size_t n = 0; n <= msg.size(); ++n) {
    SCOPED_TRACE(n);
    const ByteView text = ByteView(msg).first(n);
    Sha3_256 sha3;
    sha3.update(text);
    EXPECT_EQ(sha3_256(text), sha3.finish());
    Keccak256 keccak;
    keccak.update(text);
    EXPECT_EQ(keccak_256(text), keccak.finish());
    Bytes one_shot(200), streamed(200);
    shake128(text, one_shot);
    Shake128 s128;
    s128.absorb(text);
    s128.squeeze(streamed);
    EXPECT_EQ(one_shot, streamed);
    shake256(text, one_shot);
    Shake256 s256;
    s256.absorb(text);
    s256.squeeze(streamed);
    EXPECT_EQ(one_shot, streamed);
  }
}

// Squeezing in many small requests crosses block boundaries; absorbing after squeezing is ignored.
TEST(Keccak, ShakeSqueezeAcrossBlocksAndLateAbsorb) {
  Bytes whole(1000);
  shake128(text("abc"), whole);
  Shake128 xof;
  xof.absorb(text("abc"));
  Bytes pieces;
  for (std::size_t n = 1; pieces.size() < whole.size(); ++n) {
    Bytes part(std::min(n, whole.size() - pieces.size()));
    xof.squeeze(part);
    pieces.insert(pieces.end(), part.begin(), part.end());
    xof.absorb(text("ignored"));
  }
  EXPECT_EQ(pieces, whole);
}

TEST(Keccak, PermutationOfZeroState) {
  // Keccak-f[1600] applied to the all-zero state (first lanes of the reference answer).
  std::uint64_t state[25] = {};
  keccak_f1600(state);
  EXPECT_EQ(state[0], 0xf1258f7940e1dde7ULL);
  EXPECT_EQ(state[1], 0x84d5ccf933c0478aULL);
  EXPECT_EQ(state[24], 0xeaf1ff7b5ceca249ULL);
}

}  // namespace
}  // namespace rilo::crypto
