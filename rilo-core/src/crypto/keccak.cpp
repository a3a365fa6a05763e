// The sponge over Keccak-f[1600]: absorbing XORs input into the first Rate bytes of the state
// (lanes little-endian, which on a little-endian machine is the in-memory byte order), squeezing
// copies them out; each full block costs one permutation.
#include "rilo/crypto/keccak.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "keccak_absorb.hpp"

namespace rilo::crypto {

static_assert(std::endian::native == std::endian::little,
              "the sponge addresses lanes as little-endian bytes");

namespace detail {
namespace {

// dst[i] ^= src[i] for n bytes, eight at a time where possible.
inline void xor_into(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  for (; n >= 8; n -= 8, dst += 8, src += 8) {
    std::uint64_t d;
    std::uint64_t s;
    std::memcpy(&d, dst, 8);
    std::memcpy(&s, src, 8);
    d ^= s;
    std::memcpy(dst, &d, 8);
  }
  for (; n > 0; --n) *dst++ ^= *src++;
}

// Fills out from byte pos of the current output block on, permuting whenever a block is used
// up (only when more output is asked for); returns the new position.
template <std::size_t Rate>
std::size_t squeeze_lanes(std::uint64_t* lanes, std::size_t pos, std::span<std::uint8_t> out) {
  const auto* state = reinterpret_cast<const std::uint8_t*>(lanes);
  std::uint8_t* p = out.data();
  std::size_t n = out.size();
  while (n > 0) {
    if (pos == Rate) {
      keccak_f1600(lanes);
      pos = 0;
    }
    const std::size_t take = std::min(n, Rate - pos);
    std::memcpy(p, state + pos, take);
    pos += take;
    p += take;
    n -= take;
  }
  return pos;
}

}  // namespace

template <std::size_t Rate>
void KeccakSponge<Rate>::absorb(ByteView data) {
  auto* state = reinterpret_cast<std::uint8_t*>(lanes_);
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  if (pos_ != 0) {
    const std::size_t take = std::min(n, Rate - pos_);
    xor_into(state + pos_, p, take);
    pos_ += take;
    p += take;
    n -= take;
    if (pos_ < Rate) return;
    keccak_f1600(lanes_);
    pos_ = 0;
  }
  const std::size_t blocks = n / Rate;
  keccak_absorb_blocks(lanes_, p, blocks, Rate);
  p += blocks * Rate;
  n -= blocks * Rate;
  xor_into(state, p, n);
  pos_ = n;
}

template <std::size_t Rate>
void KeccakSponge<Rate>::append_padding(std::uint8_t domain) {
  auto* state = reinterpret_cast<std::uint8_t*>(lanes_);
  state[pos_] ^= domain;
  state[Rate - 1] ^= 0x80;
}

template <std::size_t Rate>
void KeccakSponge<Rate>::pad(std::uint8_t domain) {
  append_padding(domain);
  keccak_f1600(lanes_);
  pos_ = 0;
  squeezing_ = true;
}

template <std::size_t Rate>
Hash32 KeccakSponge<Rate>::digest(std::uint8_t domain) {
  append_padding(domain);
  std::uint64_t lanes[4];
  keccak_f1600_digest(lanes_, lanes);
  reset();
  Hash32 out;
  std::memcpy(out.data(), lanes, out.size());
  return out;
}

template <std::size_t Rate>
void KeccakSponge<Rate>::squeeze(std::span<std::uint8_t> out) {
  pos_ = squeeze_lanes<Rate>(lanes_, pos_, out);
}

template class KeccakSponge<136>;
template class KeccakSponge<168>;

namespace {

// The one-shot functions skip the sponge object: no state to clear, and the whole text is
// absorbed and padded in one call that keeps the lanes in registers.
inline Hash32 digest(ByteView data, std::uint8_t domain) {
  std::uint64_t lanes[4];
  keccak_digest_message(lanes, data.data(), data.size(), domain);
  Hash32 out;
  std::memcpy(out.data(), lanes, out.size());
  return out;
}

template <std::size_t Rate>
inline void xof(ByteView in, std::span<std::uint8_t> out) {
  keccak_squeeze_message(out.data(), out.size(), in.data(), in.size(), Rate, 0x1f);
}

}  // namespace
}  // namespace detail

Hash32 sha3_256(ByteView data) {
  return detail::digest(data, 0x06);
}
Hash32 keccak_256(ByteView data) {
  return detail::digest(data, 0x01);
}
void shake128(ByteView in, std::span<std::uint8_t> out) {
  detail::xof<168>(in, out);
}
void shake256(ByteView in, std::span<std::uint8_t> out) {
  detail::xof<136>(in, out);
}

}  // namespace rilo::crypto
