/*
 * Expands a 32-byte seed into a deterministic ChaCha keystream and hands it out as words or bytes.
 * The constructor lays out the cipher state, refill turns that state into a buffer of blocks while
 * advancing the counter, and the readers consume the buffer through the shared index_. The output
 * therefore depends on both the seed and the sequence of calls made.
 */
#include "rilo/crypto/seeded_rng.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rilo::crypto {
namespace {

constexpr std::uint32_t SIGMA[4] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

inline void quarter_round(std::uint32_t (&x)[16], int a, int b, int c, int d) {
  x[a] += x[b];
  x[d] = std::rotl(x[d] ^ x[a], 16);
  x[c] += x[d];
  x[b] = std::rotl(x[b] ^ x[c], 12);
  x[a] += x[b];
  x[d] = std::rotl(x[d] ^ x[a], 8);
  x[c] += x[d];
  x[b] = std::rotl(x[b] ^ x[c], 7);
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Four column quarter rounds and four diagonal ones make a double round, so an odd count is
// rounded up: 7 would run 8. Adding the input back at the end keeps the permutation from simply
// being run backwards.
void chacha_block(const std::uint32_t (&in)[16], std::uint32_t (&out)[16], int rounds) {
  std::uint32_t x[16];
  std::copy(std::begin(in), std::end(in), x);
  for (int r = 0; r < rounds; r += 2) {
    quarter_round(x, 0, 4, 8, 12);
    quarter_round(x, 1, 5, 9, 13);
    quarter_round(x, 2, 6, 10, 14);
    quarter_round(x, 3, 7, 11, 15);
    quarter_round(x, 0, 5, 10, 15);
    quarter_round(x, 1, 6, 11, 12);
    quarter_round(x, 2, 7, 8, 13);
    quarter_round(x, 3, 4, 9, 14);
  }
  for (int i = 0; i < 16; ++i) out[i] = x[i] + in[i];
}

SeededCryptoRng::SeededCryptoRng(const std::array<std::uint8_t, 32>& seed) {
  std::copy(std::begin(SIGMA), std::end(SIGMA), state_);
  for (int i = 0; i < 8; ++i) state_[4 + i] = load_le32(seed.data() + 4 * i);
  std::fill(state_ + 12, state_ + 16, 0u);  // counter 0, stream 0
  std::fill(std::begin(buffer_), std::end(buffer_), 0u);
}

void SeededCryptoRng::refill() {
  for (std::size_t block = 0; block < BUFFER_WORDS / 16; ++block) {
    std::uint32_t words[16];
    chacha_block(state_, words, ROUNDS);
    std::copy(std::begin(words), std::end(words), buffer_ + 16 * block);
    if (++state_[12] == 0) ++state_[13];  // 64-bit block counter, low word first
  }
  index_ = 0;
}

std::uint32_t SeededCryptoRng::next_u32() {
  if (index_ >= BUFFER_WORDS) refill();
  return buffer_[index_++];
}

std::uint64_t SeededCryptoRng::next_u64() {
  if (index_ < BUFFER_WORDS - 1) {
    const std::uint64_t low = buffer_[index_];
    const std::uint64_t high = buffer_[index_ + 1];
    index_ += 2;
    return high << 32 | low;
  }
  if (index_ == BUFFER_WORDS - 1) {
    // The last buffered word must be read before refill overwrites it. It becomes the low half, so
    // a pair that straddles two buffers keeps the usual word order.
    const std::uint64_t low = buffer_[index_];
    refill();
    const std::uint64_t high = buffer_[0];
    index_ = 1;
    return high << 32 | low;
  }
  refill();
  index_ = 2;
  return static_cast<std::uint64_t>(buffer_[1]) << 32 | buffer_[0];
}

void SeededCryptoRng::fill_bytes(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (index_ >= BUFFER_WORDS) refill();
    const std::size_t want = out.size() - done;
    // A partly used word is spent whole: 5 bytes take two words and drop the top three bytes of
    // the second. Two 2-byte calls therefore consume two words where one 4-byte call consumes one.
    const std::size_t words = std::min((want + 3) / 4, BUFFER_WORDS - index_);
    const std::size_t bytes = std::min(want, words * 4);
    for (std::size_t i = 0; i < bytes; ++i) {
      out[done + i] = static_cast<std::uint8_t>(buffer_[index_ + i / 4] >> (8 * (i % 4)));
    }
    index_ += words;
    done += bytes;
  }
}

Result<void, CryptoError> SeededCryptoRng::try_fill_bytes(std::span<std::uint8_t> out) {
  fill_bytes(out);
  return {};
}

}  // namespace rilo::crypto
