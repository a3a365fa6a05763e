/*
 * Compares the four-way Keccak code with the scalar functions, which serve as the reference, so no
 * digest is written down here. The permutation test calls each available kernel by name, while the
 * digest and stream tests build four texts with pattern and compare each result with a scalar call
 * on the same text.
 */
#include "rilo/crypto/keccak_x4.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {
namespace {

// The salt shifts the whole sequence: byte 0 is 1 for salt 0 and 102 for salt 1, so non-empty
// texts of equal length still differ and swapped streams would show up.
Bytes pattern(std::size_t n, std::uint8_t salt) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + salt * 101 + 1);
  return b;
}

// Every kernel (where the processor has it) equals four scalar permutations.
TEST(KeccakX4, KernelsMatchScalarPermutation) {
  KeccakX4State start{};
  std::uint64_t x = 0x9e3779b97f4a7c15ULL;
  for (auto& lane : start.lanes) {
    for (auto& v : lane) v = x = x * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  for (KeccakX4Kernel kernel :
       {KeccakX4Kernel::Portable, KeccakX4Kernel::Avx2, KeccakX4Kernel::Avx512}) {
    if (!keccak_x4_kernel_available(kernel)) continue;
    SCOPED_TRACE(static_cast<int>(kernel));
    KeccakX4State s = start;
    keccak_f1600_x4_with(kernel, s);
    // The second call reads what the first one wrote, so a kernel must also leave the state in the
    // layout it expects as input.
    keccak_f1600_x4_with(kernel, s);
    for (int j = 0; j < 4; ++j) {
      std::uint64_t lanes[25];
      // The states are interleaved: lanes[i][j] is word i of state j.
      for (int i = 0; i < 25; ++i) lanes[i] = start.lanes[i][j];
      keccak_f1600(lanes);
      keccak_f1600(lanes);
      for (int i = 0; i < 25; ++i) ASSERT_EQ(s.lanes[i][j], lanes[i]) << j << " " << i;
    }
  }
}

TEST(KeccakX4, Sha3DigestsMatchScalarForEqualAndUnequalLengths) {
  // Around the 136-byte rate, 135 leaves one byte for padding and 136 needs a padding-only block.
  // The last row makes the streams end after 1, 1, 2 and 4 blocks.
  const std::vector<std::array<std::size_t, 4>> lengths = {
      {0, 0, 0, 0},         {32, 32, 32, 32},     {135, 135, 135, 135},
      {136, 136, 136, 136}, {300, 300, 300, 300}, {0, 1, 136, 500}};
  for (const auto& len : lengths) {
    SCOPED_TRACE(len[0]);
    std::array<Bytes, 4> texts;
    std::array<ByteView, 4> views;
    for (int j = 0; j < 4; ++j) {
      texts[j] = pattern(len[j], static_cast<std::uint8_t>(j));
      views[j] = texts[j];
    }
    const auto digests = sha3_256_x4(views);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(digests[j], sha3_256(texts[j])) << j;
  }
}

// Each stream equals the scalar SHAKE of its input, whatever the squeeze pattern.
template <typename X4>
void expect_streams_match(void (*scalar)(ByteView, std::span<std::uint8_t>),
                          const std::array<std::size_t, 4>& in_lengths,
                          const std::vector<std::size_t>& pieces) {
  std::array<Bytes, 4> texts;
  std::array<ByteView, 4> views;
  for (int j = 0; j < 4; ++j) {
    texts[j] = pattern(in_lengths[j], static_cast<std::uint8_t>(j + 7));
    views[j] = texts[j];
  }
  std::size_t total = 0;
  for (std::size_t p : pieces) total += p;
  std::array<Bytes, 4> got;
  for (auto& g : got) g.resize(total);
  X4 xof(views);
  std::size_t at = 0;
  for (std::size_t p : pieces) {
    std::array<std::span<std::uint8_t>, 4> out;
    for (int j = 0; j < 4; ++j) out[j] = std::span(got[j]).subspan(at, p);
    xof.squeeze(out);
    at += p;
  }
  for (int j = 0; j < 4; ++j) {
    Bytes want(total);
    scalar(texts[j], want);
    EXPECT_EQ(got[j], want) << "stream " << j;
  }
}

TEST(KeccakX4, ShakeStreamsMatchScalar) {
  struct Case {
    std::array<std::size_t, 4> in_lengths;
    std::vector<std::size_t> pieces;
  };
  // In the second case 1 + 7 + 160 = 168, so SHAKE128 leaves a block boundary and returns to it
  // before the 400-byte piece.
  const Case cases[] = {
      {{34, 34, 34, 34}, {168 * 5}},         {{34, 34, 34, 34}, {168, 168, 1, 7, 160, 400}},
      {{66, 66, 66, 66}, {136 * 2, 136, 3}}, {{0, 0, 0, 0}, {10}},
      {{200, 200, 200, 200}, {500}},         {{1, 34, 170, 400}, {100, 300}},
  };
  for (const Case& c : cases) {
    expect_streams_match<Shake128x4>(&shake128, c.in_lengths, c.pieces);
    expect_streams_match<Shake256x4>(&shake256, c.in_lengths, c.pieces);
  }
}

}  // namespace
}  // namespace rilo::crypto
