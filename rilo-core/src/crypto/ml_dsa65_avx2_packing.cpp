// AVX2 packing and unpacking of Bits-bit fields (least significant bit first), eight per step.
// Unpacking: the Bits bytes holding fields 0-3 and 4-7 go to the two 128-bit lanes, a byte
// shuffle puts the (at most three) bytes of each field into its 32-bit lane, and a per-lane
// shift and mask finish it; the last groups, whose 16-byte loads would run past the input, go
// through a copy. Packing: neighbouring fields are merged in 64-bit lanes (and, while they fit,
// the two halves of each 128-bit lane), and the merged words are written out.
#include <cstring>

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_wipe.hpp"
#include "rilo/common/types.hpp"

namespace rilo::crypto::mldsa::avx2 {

namespace {

template <int Bits>
struct Layout {
  static_assert(Bits >= 4 && Bits <= 20);
  static constexpr std::size_t INPUT_BYTES = N * Bits / 8;
  static constexpr std::size_t HIGH_LANE_BYTE = 4 * Bits / 8;  // first byte of field 4
  // Groups of eight fields whose two 16-byte loads stay inside the input.
  static constexpr std::size_t DIRECT_GROUPS = (INPUT_BYTES - 16 - HIGH_LANE_BYTE) / Bits + 1;
  alignas(32) std::int8_t shuffle[32];
  alignas(32) std::int32_t shift[8];
};

template <int Bits>
constexpr Layout<Bits> make_layout() {
  Layout<Bits> l{};
  for (int j = 0; j < 8; ++j) {
    const int lane_base = j < 4 ? 0 : static_cast<int>(Layout<Bits>::HIGH_LANE_BYTE);
    const int bit = Bits * j - 8 * lane_base;  // from the start of the lane's bytes
    for (int b = 0; b < 4; ++b) {
      l.shuffle[4 * j + b] = static_cast<std::int8_t>(b < 3 ? bit / 8 + b : -1);  // -1: zero
    }
    l.shift[j] = bit % 8;
  }
  return l;
}

template <int Bits>
constexpr Layout<Bits> LAYOUT = make_layout<Bits>();

// Fields of one group of eight, starting at in.
template <int Bits>
RILO_AVX2 inline __m256i fields(const std::uint8_t* in) {
  const auto& l = LAYOUT<Bits>;
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + l.HIGH_LANE_BYTE));
  __m256i v = _mm256_set_m128i(high, low);
  v = _mm256_shuffle_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(l.shuffle)));
  v = _mm256_srlv_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(l.shift)));
  return _mm256_and_si256(v, _mm256_set1_epi32((1 << Bits) - 1));
}

// out[0..7] = Offset - the fields at in (the fields themselves when Offset is 0); ORs into
// *above the lanes whose field exceeds Limit.
template <int Bits, std::int32_t Offset, std::int32_t Limit>
RILO_AVX2 inline void unpack_group(std::int32_t* out, const std::uint8_t* in, __m256i* above) {
  const __m256i v = fields<Bits>(in);
  *above = _mm256_or_si256(*above, _mm256_cmpgt_epi32(v, _mm256_set1_epi32(Limit)));
  const __m256i r = Offset == 0 ? v : _mm256_sub_epi32(_mm256_set1_epi32(Offset), v);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out), r);
}

// All 256 fields; true when some field exceeds Limit.
template <int Bits, std::int32_t Offset, std::int32_t Limit>
RILO_AVX2 bool unpack(std::int32_t* out, const std::uint8_t* in) {
  using L = Layout<Bits>;
  constexpr std::size_t TAIL_BYTES = (N / 8 - L::DIRECT_GROUPS) * Bits;
  __m256i above = _mm256_setzero_si256();
  for (std::size_t g = 0; g < L::DIRECT_GROUPS; ++g) {
    unpack_group<Bits, Offset, Limit>(out + 8 * g, in + g * Bits, &above);
  }
  alignas(16) std::uint8_t tail[TAIL_BYTES + 16 + L::HIGH_LANE_BYTE] = {};
  std::memcpy(tail, in + L::DIRECT_GROUPS * Bits, TAIL_BYTES);
  for (std::size_t g = L::DIRECT_GROUPS; g < N / 8; ++g) {
    unpack_group<Bits, Offset, Limit>(out + 8 * g, tail + (g - L::DIRECT_GROUPS) * Bits, &above);
  }
  wipe(tail);  // secret-key bytes when decoding a secret key
  return _mm256_testz_si256(above, above) == 0;
}

// Writes fields value(0..7) of one group (lanes of v, each below 2^Bits) as Bits bytes.
template <int Bits>
RILO_AVX2 inline void pack_group(std::uint8_t* out, __m256i v) {
  // Fields 2k and 2k + 1 into 64-bit lane k.
  const __m256i even = _mm256_and_si256(v, _mm256_set1_epi64x(0xffffffff));
  __m256i q = _mm256_or_si256(even, _mm256_slli_epi64(_mm256_srli_epi64(v, 32), Bits));
  if constexpr (4 * Bits <= 64) {
    // Both 64-bit lanes of each half into its low one: fields 0-3 and 4-7 in two words.
    q = _mm256_or_si256(q, _mm256_slli_epi64(_mm256_bsrli_epi128(q, 8), 2 * Bits));
    const auto low = static_cast<std::uint64_t>(_mm256_extract_epi64(q, 0));
    const auto high = static_cast<std::uint64_t>(_mm256_extract_epi64(q, 2));
    const u128 all = low | (static_cast<u128>(high) << (4 * Bits));
    std::memcpy(out, &all, Bits);  // little-endian, as every AVX2 processor is
  } else {
    static_assert(2 * Bits % 8 == 0);  // four words of whole bytes
    constexpr std::size_t WORD_BYTES = 2 * Bits / 8;
    const std::uint64_t words[4] = {static_cast<std::uint64_t>(_mm256_extract_epi64(q, 0)),
                                    static_cast<std::uint64_t>(_mm256_extract_epi64(q, 1)),
                                    static_cast<std::uint64_t>(_mm256_extract_epi64(q, 2)),
                                    static_cast<std::uint64_t>(_mm256_extract_epi64(q, 3))};
    for (std::size_t k = 0; k < 4; ++k) std::memcpy(out + k * WORD_BYTES, &words[k], WORD_BYTES);
  }
}

// Packs (Offset - a[i]) & mask (a[i] & mask when Offset is 0) for i = 0..255.
template <int Bits, std::int32_t Offset>
RILO_AVX2 void pack(std::uint8_t* out, const std::int32_t* a) {
  const __m256i mask = _mm256_set1_epi32((1 << Bits) - 1);
  for (std::size_t g = 0; g < N / 8; ++g) {
    __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(a + 8 * g));
    if constexpr (Offset != 0) v = _mm256_sub_epi32(_mm256_set1_epi32(Offset), v);
    pack_group<Bits>(out + g * Bits, _mm256_and_si256(v, mask));
  }
}

}  // namespace

void t1_unpack(Poly& a, const std::uint8_t* in) {
  unpack<10, 0, (1 << 10)>(a.c, in);
}

void t0_unpack(Poly& a, const std::uint8_t* in) {
  unpack<D, T0_OFFSET, (1 << D)>(a.c, in);
}

std::uint32_t eta_unpack(Poly& a, const std::uint8_t* in) {
  return unpack<4, ETA, 2 * ETA>(a.c, in) ? 1 : 0;
}

void t1_pack(std::uint8_t* out, const Poly& a) {
  pack<10, 0>(out, a.c);
}

void t0_pack(std::uint8_t* out, const Poly& a) {
  pack<D, T0_OFFSET>(out, a.c);
}

void eta_pack(std::uint8_t* out, const Poly& a) {
  pack<4, ETA>(out, a.c);
}

void z_pack(std::uint8_t* out, const Poly& a) {
  pack<20, GAMMA1>(out, a.c);
}

void z_unpack(Poly& z, const std::uint8_t* in) {
  unpack<20, GAMMA1, (1 << 20)>(z.c, in);
}

}  // namespace rilo::crypto::mldsa::avx2
