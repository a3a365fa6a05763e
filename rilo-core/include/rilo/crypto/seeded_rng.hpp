// SeededCryptoRng: a deterministic, cryptographically strong generator over the ChaCha block
// function with 12 rounds. State words: "expand 32-byte k", the 32-byte seed as eight
// little-endian words, a 64-bit block counter (words 12 and 13, low first) and a 64-bit stream
// number (words 14 and 15); seeding sets counter and stream to 0. Output is buffered 64 words
// at a time (four consecutive blocks, counter n..n+3, then the counter advances by 4); a fresh
// generator fills its buffer from counter 0 on the first request.
//   next_u32    the next word.
//   next_u64    two words, low half first; at the last buffered word the high half comes from
//               the refilled buffer (word 0), leaving the index at 1.
//   fill_bytes  copies words (each little-endian) until the buffer is full; a word of which only
//               part was used is spent whole.
//   try_fill_bytes  fill_bytes that reports success (it never fails).
// chacha_block is the block function itself (rounds = 20 gives RFC 8439 ChaCha20): out = the
// rounds applied to `in`, plus `in`, word by word.
// Plain values; not thread-safe per object, any number of objects may be used at once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rilo/common/result.hpp"
#include "rilo/crypto/crypto_error.hpp"

namespace rilo::crypto {

void chacha_block(const std::uint32_t (&in)[16], std::uint32_t (&out)[16], int rounds);

class SeededCryptoRng {
 public:
  static constexpr int ROUNDS = 12;
  static constexpr std::size_t BUFFER_WORDS = 64;

  explicit SeededCryptoRng(const std::array<std::uint8_t, 32>& seed);

  std::uint32_t next_u32();
  std::uint64_t next_u64();
  void fill_bytes(std::span<std::uint8_t> out);
  Result<void, CryptoError> try_fill_bytes(std::span<std::uint8_t> out);

 private:
  void refill();

  std::uint32_t state_[16];  // the input of the next block; words 12 and 13 count blocks
  std::uint32_t buffer_[BUFFER_WORDS];
  std::size_t index_ = BUFFER_WORDS;
};

}  // namespace rilo::crypto
