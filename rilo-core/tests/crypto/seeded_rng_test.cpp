#include "rilo/crypto/seeded_rng.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rilo/wire/hex.hpp"

namespace rilo::crypto {
namespace {

using Seed = std::array<std::uint8_t, 32>;

// RFC 8439, section 2.3.2: the ChaCha20 block for a test key, nonce and block count 1.
TEST(ChaCha, Rfc8439BlockFunction) {
  std::uint32_t in[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, 0x03020100, 0x07060504,
                          0x0b0a0908, 0x0f0e0d0c, 0x13121110, 0x17161514, 0x1b1a1918, 0x1f1e1d1c,
                          0x00000001, 0x09000000, 0x4a000000, 0x00000000};
  const std::uint32_t expected[16] = {0xe4e7f110, 0x15593bd1, 0x1fdd0f50, 0xc47120a3,
                                      0xc7f4d1c7, 0x0368c033, 0x9aaa2204, 0x4e6cd4c3,
                                      0x466482d2, 0x09aa9f07, 0x05d7c214, 0xa2028bd9,
                                      0xd19c12b5, 0xb94e16de, 0xe883d0cb, 0x4e3c50a2};
  std::uint32_t out[16];
  chacha_block(in, out, 20);
  EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

// The all-zero seed yields the ChaCha12 keystream for a zero key, counter 0 and stream 0 (not
// the ChaCha20 one).
TEST(SeededCryptoRng, ZeroSeedGivesChaCha12Keystream) {
  SeededCryptoRng rng(Seed{});
  Bytes out(64);
  rng.fill_bytes(out);
  EXPECT_EQ(wire::to_hex(out),
            "9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
            "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be");
  SeededCryptoRng again(Seed{});
  Bytes first32(32);
  EXPECT_TRUE(again.try_fill_bytes(first32).ok());
  EXPECT_TRUE(std::equal(first32.begin(), first32.end(), out.begin()));
}

// Keystream words 0..n-1 for a seed, straight from the block function.
std::vector<std::uint32_t> keystream_words(const Seed& seed, std::size_t n) {
  std::uint32_t in[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) {
    in[4 + i] = static_cast<std::uint32_t>(seed[4 * i]) | seed[4 * i + 1] << 8 |
                seed[4 * i + 2] << 16 | static_cast<std::uint32_t>(seed[4 * i + 3]) << 24;
  }
  std::vector<std::uint32_t> words;
  for (std::uint32_t block = 0; words.size() < n; ++block) {
    in[12] = block;
    std::uint32_t out[16];
    chacha_block(in, out, 12);
    words.insert(words.end(), std::begin(out), std::end(out));
  }
  words.resize(n);
  return words;
}

enum class Op { U32, U64, Fill };
struct Step {
  Op op;
  std::size_t repeat_or_bytes;  // how many next_u32 calls, or bytes to fill; 1 for U64
  std::vector<int> words;       // keystream words the step returns (last step's, for repeats)
};

// Which keystream words each request returns, and where the next request starts: a word of
// which fill_bytes used only part is spent whole; next_u64 at index 63 straddles two buffers.
TEST(SeededCryptoRng, WordAndBufferSemantics) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int next_word;  // the word the following next_u32 returns
  };
  const std::vector<Case> cases = {
      {"u32 reads words in order", {{Op::U32, 1, {0}}, {Op::U32, 1, {1}}}, 2},
      {"u32 refills after 64", {{Op::U32, 64, {63}}, {Op::U32, 1, {64}}}, 65},
      {"u64 low then high", {{Op::U64, 1, {0, 1}}, {Op::U64, 1, {2, 3}}}, 4},
      {"u64 at 62 stays in buffer", {{Op::U32, 62, {61}}, {Op::U64, 1, {62, 63}}}, 64},
      {"u64 at 63 straddles", {{Op::U32, 63, {62}}, {Op::U64, 1, {63, 64}}}, 65},
      {"u64 at 64 refills", {{Op::U32, 64, {63}}, {Op::U64, 1, {64, 65}}}, 66},
      {"fill spends a partial word", {{Op::Fill, 5, {0, 1}}}, 2},
      {"fill of whole words", {{Op::Fill, 32, {0, 1, 2, 3, 4, 5, 6, 7}}}, 8},
      {"fill of nothing", {{Op::Fill, 0, {}}}, 0},
      {"fill across a refill", {{Op::U32, 62, {61}}, {Op::Fill, 12, {62, 63, 64}}}, 65},
      {"fill at the last word", {{Op::U32, 63, {62}}, {Op::Fill, 3, {63}}}, 64},
      {"fill after a straddle",
       {{Op::U32, 63, {62}}, {Op::U64, 1, {63, 64}}, {Op::Fill, 2, {65}}},
       66},
  };
  Seed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(0x80 + i);
  const std::vector<std::uint32_t> k = keystream_words(seed, 256);
  const auto le_bytes = [&](const std::vector<int>& words, std::size_t n) {
    Bytes out;
    for (int w : words) {
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(k[w] >> (8 * b)));
    }
    out.resize(n);
    return out;
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeededCryptoRng rng(seed);
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Op::U32: {
          std::uint32_t last = 0;
          for (std::size_t r = 0; r < step.repeat_or_bytes; ++r) last = rng.next_u32();
          EXPECT_EQ(last, k[step.words[0]]);
          break;
        }
        case Op::U64:
          EXPECT_EQ(rng.next_u64(),
                    static_cast<std::uint64_t>(k[step.words[1]]) << 32 | k[step.words[0]]);
          break;
        case Op::Fill: {
          Bytes out(step.repeat_or_bytes);
          rng.fill_bytes(out);
          EXPECT_EQ(out, le_bytes(step.words, step.repeat_or_bytes));
          break;
        }
      }
    }
    EXPECT_EQ(rng.next_u32(), k[c.next_word]);
  }
}

TEST(SeededCryptoRng, LongFillMatchesTheKeystreamAndSeedsDiffer) {
  Seed seed{};
  seed[31] = 1;
  const std::vector<std::uint32_t> k = keystream_words(seed, 300);
  SeededCryptoRng rng(seed);
  Bytes out(1001);  // 250 whole words and one partial: crosses three refills
  rng.fill_bytes(out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i], static_cast<std::uint8_t>(k[i / 4] >> (8 * (i % 4)))) << i;
  }
  EXPECT_EQ(rng.next_u32(), k[251]);
  SeededCryptoRng other(Seed{});
  EXPECT_NE(other.next_u64(), SeededCryptoRng(seed).next_u64());
}

}  // namespace
}  // namespace rilo::crypto
