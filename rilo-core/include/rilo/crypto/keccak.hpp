// The Keccak-f[1600] sponge and the functions built on it (FIPS 202):
//   sha3_256 / Sha3_256      SHA3-256, rate 136, domain byte 0x06
//   keccak_256 / Keccak256   Keccak-256 of the original submission, rate 136, domain byte 0x01
//   shake128 / Shake128      SHAKE128 extendable output, rate 168, domain byte 0x1f
//   shake256 / Shake256      SHAKE256 extendable output, rate 136, domain byte 0x1f
// Contract: pure, no allocation, no shared state; every object is a plain value that may be
// copied (copying a half-fed hasher forks it). Streaming hashers accept update() of any sizes;
// finish() returns the digest and resets the object to the empty state. The SHAKE objects take
// absorb() of any sizes, then squeeze() of any sizes any number of times; the output stream does
// not depend on how it is cut into squeeze() calls. absorb() after the first squeeze() is a
// usage fault and is ignored (the output stream stays the one already started).
// keccak_f1600 is the 24-round permutation over 25 little-endian lanes, lane (x, y) at x + 5y.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rilo/common/types.hpp"

namespace rilo::crypto {

void keccak_f1600(std::uint64_t state[25]);

namespace detail {

// The sponge state shared by all the functions above: Rate is the block size in bytes.
template <std::size_t Rate>
class KeccakSponge {
 public:
  static constexpr std::size_t RATE = Rate;

  KeccakSponge() { clear_lanes(); }

  void absorb(ByteView data);
  // Appends the domain bits and the final 0x80, and permutes: the sponge switches to squeezing.
  void pad(std::uint8_t domain);
  void squeeze(std::span<std::uint8_t> out);
  // Pads with domain and returns the first 32 bytes of output (computing only those), then
  // resets the sponge. Only before squeezing.
  Hash32 digest(std::uint8_t domain);
  void reset() {
    clear_lanes();
    pos_ = 0;
    squeezing_ = false;
  }
  bool squeezing() const { return squeezing_; }
  // The 25 lanes, for callers that carry on with the state elsewhere (the four-way sponges).
  const std::uint64_t* lanes() const { return lanes_; }

 private:
  void append_padding(std::uint8_t domain);

  // A loop that compilers unroll into wide stores: a plain zero-initialisation of the lanes
  // becomes a string instruction whose start-up costs several times as much.
  void clear_lanes() {
#pragma GCC unroll 25
    for (std::uint64_t& lane : lanes_) lane = 0;
  }

  std::uint64_t lanes_[25];
  std::size_t pos_ = 0;  // bytes absorbed into (or squeezed from) the current block
  bool squeezing_ = false;
};

extern template class KeccakSponge<136>;
extern template class KeccakSponge<168>;

template <std::size_t Rate, std::uint8_t Domain>
class FixedHasher {
 public:
  void update(ByteView data) { sponge_.absorb(data); }
  Hash32 finish() { return sponge_.digest(Domain); }

 private:
  KeccakSponge<Rate> sponge_;
};

template <std::size_t Rate>
class Xof {
 public:
  void absorb(ByteView data) {
    if (!sponge_.squeezing()) sponge_.absorb(data);
  }
  void squeeze(std::span<std::uint8_t> out) {
    if (!sponge_.squeezing()) sponge_.pad(0x1f);
    sponge_.squeeze(out);
  }

 private:
  KeccakSponge<Rate> sponge_;
};

}  // namespace detail

class Sha3_256 : public detail::FixedHasher<136, 0x06> {};
class Keccak256 : public detail::FixedHasher<136, 0x01> {};
class Shake128 : public detail::Xof<168> {};
class Shake256 : public detail::Xof<136> {};

Hash32 sha3_256(ByteView data);
Hash32 keccak_256(ByteView data);
void shake128(ByteView in, std::span<std::uint8_t> out);
void shake256(ByteView in, std::span<std::uint8_t> out);

}  // namespace rilo::crypto
