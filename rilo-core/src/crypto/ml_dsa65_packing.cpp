// Bit packing of coefficient vectors and the key and signature layouts.
#include "ml_dsa65_packing.hpp"

#include <cstring>
#include <numeric>
#include <type_traits>

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_backend.hpp"
#include "rilo/common/types.hpp"

namespace rilo::crypto::mldsa {

namespace {

// Coefficients are packed in groups that fill whole bytes: GROUP fields of Bits bits make
// GROUP_BYTES bytes. The group is assembled in one integer wide enough for it.
template <int Bits>
struct Grouping {
  // The smallest number of fields that ends on a byte boundary. 10 bits give 4 fields in 5 bytes,
  // 20 bits give 2 fields in 5 bytes, and 13 bits give 8 fields in 13 bytes, the case here that
  // needs the 128-bit word. GROUP divides 8 and so also N, so the loops below end exactly at 256.
  static constexpr std::size_t GROUP = 8 / std::gcd(Bits, 8);
  static constexpr std::size_t GROUP_BYTES = Bits * GROUP / 8;
  using Word = std::conditional_t<(GROUP_BYTES <= 8), std::uint64_t, u128>;
  static constexpr std::uint32_t MASK = (std::uint32_t{1} << Bits) - 1;
};

// Writes value(i) for i = 0..255 as Bits-bit fields, least significant bit first.
template <int Bits, typename ValueOf>
void pack_bits(std::uint8_t* out, ValueOf value) {
  using G = Grouping<Bits>;
  for (std::size_t i = 0; i < N; i += G::GROUP, out += G::GROUP_BYTES) {
    typename G::Word acc = 0;
    // Masking before the shift keeps a value that is too wide from spilling into its neighbour,
    // but its excess bits are lost silently. With 10 bits, the fields 1, 2, 0, 0 give 1 + (2 <<
    // 10) = 0x801.
    for (std::size_t g = 0; g < G::GROUP; ++g)
      acc |= static_cast<typename G::Word>(value(i + g) & G::MASK) << (Bits * g);
    // Taking bytes out by shifts makes the encoding independent of the host's byte order: 0x801 is
    // written as 01 08 00 00 00.
    for (std::size_t b = 0; b < G::GROUP_BYTES; ++b)
      out[b] = static_cast<std::uint8_t>(acc >> (8 * b));
  }
}

// Reads 256 Bits-bit fields and hands each to store(i, field).
template <int Bits, typename Store>
void unpack_bits(const std::uint8_t* in, Store store) {
  using G = Grouping<Bits>;
  for (std::size_t i = 0; i < N; i += G::GROUP, in += G::GROUP_BYTES) {
    typename G::Word acc = 0;
    for (std::size_t b = 0; b < G::GROUP_BYTES; ++b)
      acc |= static_cast<typename G::Word>(in[b]) << (8 * b);
    for (std::size_t g = 0; g < G::GROUP; ++g)
      store(i + g, static_cast<std::uint32_t>(acc >> (Bits * g)) & G::MASK);
  }
}

void t1_pack(std::uint8_t* out, const Poly& a) {
  if (avx2_selected()) return avx2::t1_pack(out, a);
  // Stored without an offset, so coefficients must already lie in [0, 1023]. power2round yields at
  // most 1023 for inputs below Q.
  pack_bits<10>(out, [&](std::size_t i) { return static_cast<std::uint32_t>(a.c[i]); });
}
void t1_unpack(Poly& a, const std::uint8_t* in) {
  if (avx2_selected()) return avx2::t1_unpack(a, in);
  unpack_bits<10>(in,
                  [&](std::size_t i, std::uint32_t v) { a.c[i] = static_cast<std::int32_t>(v); });
}
void t0_pack(std::uint8_t* out, const Poly& a) {
  if (avx2_selected()) return avx2::t0_pack(out, a);
  // With x in (-4096, 4096] the difference lies in [0, 8191] and just fills 13 bits: 4096 becomes
  // 0 and -4095 becomes 8191.
  pack_bits<D>(out, [&](std::size_t i) { return static_cast<std::uint32_t>(T0_OFFSET - a.c[i]); });
}
void t0_unpack(Poly& a, const std::uint8_t* in) {
  if (avx2_selected()) return avx2::t0_unpack(a, in);
  unpack_bits<D>(in, [&](std::size_t i, std::uint32_t v) {
    a.c[i] = T0_OFFSET - static_cast<std::int32_t>(v);
  });
}
void eta_pack(std::uint8_t* out, const Poly& a) {
  if (avx2_selected()) return avx2::eta_pack(out, a);
  // Maps [-4, 4] to 8..0, so the nibbles 9..15 never come from a valid key; eta_unpack relies on
  // that to detect bad input.
  pack_bits<4>(out, [&](std::size_t i) { return static_cast<std::uint32_t>(ETA - a.c[i]); });
}
// Returns all ones in the low bit when some field exceeds 2 * ETA.
std::uint32_t eta_unpack(Poly& a, const std::uint8_t* in) {
  if (avx2_selected()) return avx2::eta_unpack(a, in);
  // Collects the verdict over the fields without leaving early. A field of 9 gives 8 - 9, which
  // wraps and contributes 1; a field of 8 contributes 0. Coefficients are written even when they
  // are out of range.
  std::uint32_t bad = 0;
  unpack_bits<4>(in, [&](std::size_t i, std::uint32_t v) {
    bad |= (2 * ETA - v) >> 31;  // wraps (top bit set) when v > 2 * ETA
    a.c[i] = ETA - static_cast<std::int32_t>(v);
  });
  return bad;
}
void z_pack(std::uint8_t* out, const Poly& a) {
  if (avx2_selected()) return avx2::z_pack(out, a);
  pack_bits<20>(out, [&](std::size_t i) { return static_cast<std::uint32_t>(GAMMA1 - a.c[i]); });
}

// Hint layout: OMEGA position bytes, then K running counts.
void hint_pack(std::uint8_t* out, const PolyVecK& h) {
  // Position bytes that stay unused must be zero, because hint_unpack rejects anything else there.
  std::memset(out, 0, HINT_BYTES);
  std::size_t index = 0;
  for (std::size_t i = 0; i < K; ++i) {
    for (std::size_t j = 0; j < N; ++j) {
      // No bound is checked here: the caller's limit of OMEGA ones keeps index inside the position
      // area and off the counts behind it.
      if (h.p[i].c[j] != 0) out[index++] = static_cast<std::uint8_t>(j);
    }
    // The count is cumulative, so polynomials with 2, 0 and 3 ones store 2, 2, 5; an empty one
    // repeats the previous count.
    out[OMEGA + i] = static_cast<std::uint8_t>(index);
  }
}

bool hint_unpack(PolyVecK& h, const std::uint8_t* in) {
  // Only the listed positions are set below, so everything else must start at zero.
  std::memset(&h, 0, sizeof h);
  std::size_t index = 0;
  for (std::size_t i = 0; i < K; ++i) {
    const std::size_t end = in[OMEGA + i];
    // Checked before end is used as a loop limit, which keeps every position read within the first
    // OMEGA bytes.
    if (end < index || end > OMEGA) return false;
    const std::size_t first = index;
    for (; index < end; ++index) {
      // The first position of a polynomial has no predecessor to compare with. After it, 3, 7
      // passes while 7, 3 and 3, 3 fail, so a given hint has just one accepted encoding. On
      // failure h may be left partly filled.
      if (index > first && in[index - 1] >= in[index]) return false;
      h.p[i].c[in[index]] = 1;
    }
  }
  for (; index < OMEGA; ++index) {
    if (in[index] != 0) return false;
  }
  return true;
}

}  // namespace

void pk_encode(std::uint8_t out[PUBLIC_KEY_BYTES], const std::uint8_t rho[SEED_BYTES],
               const PolyVecK& t1) {
  std::memcpy(out, rho, SEED_BYTES);
  // Polynomial i starts at 32 + 320 * i; the last one occupies bytes 1632 to 1951.
  for (std::size_t i = 0; i < K; ++i) t1_pack(out + SEED_BYTES + i * T1_POLY_BYTES, t1.p[i]);
}

void pk_decode(PublicKeyParts& pk, const std::uint8_t in[PUBLIC_KEY_BYTES]) {
  std::memcpy(pk.rho, in, SEED_BYTES);
  for (std::size_t i = 0; i < K; ++i) t1_unpack(pk.t1.p[i], in + SEED_BYTES + i * T1_POLY_BYTES);
}

void sk_encode(std::uint8_t out[SECRET_KEY_BYTES], const SecretKeyParts& sk) {
  std::memcpy(out, sk.rho, SEED_BYTES);
  std::memcpy(out + SEED_BYTES, sk.key, SEED_BYTES);
  std::memcpy(out + 2 * SEED_BYTES, sk.tr, TR_BYTES);
  // From here p walks over the packed vectors: s1 starts at byte 128, s2 at 768 and t0 at 1536,
  // ending at 4032. sk_decode must step in the same order.
  std::uint8_t* p = out + 2 * SEED_BYTES + TR_BYTES;
  for (const auto& s : sk.s1.p) {
    eta_pack(p, s);
    p += ETA_POLY_BYTES;
  }
  for (const auto& s : sk.s2.p) {
    eta_pack(p, s);
    p += ETA_POLY_BYTES;
  }
  for (const auto& t : sk.t0.p) {
    t0_pack(p, t);
    p += T0_POLY_BYTES;
  }
}

bool sk_decode(SecretKeyParts& sk, const std::uint8_t in[SECRET_KEY_BYTES]) {
  std::memcpy(sk.rho, in, SEED_BYTES);
  std::memcpy(sk.key, in + SEED_BYTES, SEED_BYTES);
  std::memcpy(sk.tr, in + 2 * SEED_BYTES, TR_BYTES);
  const std::uint8_t* p = in + 2 * SEED_BYTES + TR_BYTES;
  // Merged over all eleven short polynomials and tested only at the end, so the running time does
  // not show which one was bad. sk is filled in even when the result is false.
  std::uint32_t bad = 0;
  for (auto& s : sk.s1.p) {
    bad |= eta_unpack(s, p);
    p += ETA_POLY_BYTES;
  }
  for (auto& s : sk.s2.p) {
    bad |= eta_unpack(s, p);
    p += ETA_POLY_BYTES;
  }
  for (auto& t : sk.t0.p) {
    t0_unpack(t, p);
    p += T0_POLY_BYTES;
  }
  return bad == 0;
}

void sig_encode(std::uint8_t out[SIGNATURE_BYTES], const std::uint8_t ctilde[CTILDE_BYTES],
                const PolyVecL& z, const PolyVecK& hint) {
  std::memcpy(out, ctilde, CTILDE_BYTES);
  for (std::size_t i = 0; i < L; ++i) z_pack(out + CTILDE_BYTES + i * Z_POLY_BYTES, z.p[i]);
  // The hint follows the five z polynomials, at byte 48 + 5 * 640 = 3248, and takes the last 61
  // bytes.
  hint_pack(out + CTILDE_BYTES + L * Z_POLY_BYTES, hint);
}

bool sig_decode(SignatureParts& sig, const std::uint8_t in[SIGNATURE_BYTES]) {
  std::memcpy(sig.ctilde, in, CTILDE_BYTES);
  for (std::size_t i = 0; i < L; ++i) z_unpack(sig.z.p[i], in + CTILDE_BYTES + i * Z_POLY_BYTES);
  // Only the hint can cause a failure: each 20-bit field of z decodes to some value in (-GAMMA1,
  // GAMMA1], and its norm is not judged here.
  return hint_unpack(sig.hint, in + CTILDE_BYTES + L * Z_POLY_BYTES);
}

void w1_encode(std::uint8_t out[W1_PACKED_BYTES], const PolyVecK& w1) {
  for (std::size_t i = 0; i < K; ++i) {
    for (std::size_t j = 0; j < N / 2; ++j) {
      // The even coefficient goes into the low nibble: 3 and 10 give 0xA3. Nothing is masked, so
      // an even coefficient above 15 would corrupt its neighbour.
      out[i * W1_POLY_BYTES + j] =
          static_cast<std::uint8_t>(w1.p[i].c[2 * j] | (w1.p[i].c[2 * j + 1] << 4));
    }
  }
}

void z_unpack(Poly& z, const std::uint8_t in[Z_POLY_BYTES]) {
  if (avx2_selected()) return avx2::z_unpack(z, in);
  // Field 0 becomes 524288 and field 1048575 becomes -524287, so uniform bytes give uniform
  // coefficients, which sample_mask_poly relies on.
  unpack_bits<20>(
      in, [&](std::size_t i, std::uint32_t v) { z.c[i] = GAMMA1 - static_cast<std::int32_t>(v); });
}

}  // namespace rilo::crypto::mldsa
