// AVX2 rejection sampling: eight candidates per step are spread into 32-bit lanes and
// compared with their bound, and the accepted ones are packed to the front in their original
// order by a permutation chosen from the comparison mask. Uniform candidates are 3-byte
// fields masked to 23 bits (bound Q); bounded ones are the nibbles of four bytes, low first
// (bound 2 * ETA + 1). The mask only tells which candidates were rejected, which the standard's
// own loop reveals through its length; accepted values never choose an address or a branch.
#include <array>
#include <cstring>

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_sampling.hpp"

namespace rilo::crypto::mldsa::avx2 {

namespace {

// For each 8-bit acceptance mask: the indices of its set bits, lowest first.
constexpr std::array<std::array<std::int32_t, 8>, 256> make_pack_table() {
  std::array<std::array<std::int32_t, 8>, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::size_t n = 0;
    for (std::int32_t bit = 0; bit < 8; ++bit) {
      if ((mask >> bit) & 1u) table[mask][n++] = bit;
    }
  }
  return table;
}
alignas(32) constexpr auto PACK_TABLE = make_pack_table();

}  // namespace

RILO_AVX2 std::size_t take_uniform(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                                   std::size_t len) {
  // Bytes 0-11 hold candidates 0-3 and bytes 12-23 candidates 4-7: load them into the two
  // 128-bit halves (cross-lane permutes are slow on the processors this targets), then pick
  // three bytes per lane (the fourth index zeroes the byte).
  const __m256i bytes = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1,
                                         2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i low23 = _mm256_set1_epi32(0x7fffff);
  const __m256i q = _mm256_set1_epi32(Q);
  std::size_t pos = 0;
  while (filled + 8 <= N && pos + 32 <= len) {
    __m256i v = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + pos + 12)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + pos)));
    v = _mm256_and_si256(_mm256_shuffle_epi8(v, bytes), low23);
    const auto mask =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(q, v))));
    const __m256i order =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(PACK_TABLE[mask].data()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + filled),
                        _mm256_permutevar8x32_epi32(v, order));
    filled += static_cast<std::size_t>(__builtin_popcount(mask));
    pos += 24;
  }
  return mldsa::take_uniform(out, filled, buf + pos, len - pos);
}

RILO_AVX2 std::size_t take_bounded(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                                   std::size_t len) {
  const __m256i nibble_shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
  const __m256i low4 = _mm256_set1_epi32(0x0f);
  const __m256i bound = _mm256_set1_epi32(2 * ETA + 1);
  const __m256i eta = _mm256_set1_epi32(ETA);
  std::size_t pos = 0;
  for (; filled + 8 <= N && pos + 4 <= len; pos += 4) {
    std::int32_t word;
    std::memcpy(&word, buf + pos, 4);
    const __m256i v =
        _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(word), nibble_shifts), low4);
    const auto mask = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(bound, v))));
    const __m256i order =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(PACK_TABLE[mask].data()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + filled),
                        _mm256_permutevar8x32_epi32(_mm256_sub_epi32(eta, v), order));
    filled += static_cast<std::size_t>(__builtin_popcount(mask));
  }
  return mldsa::take_bounded(out, filled, buf + pos, len - pos);
}

}  // namespace rilo::crypto::mldsa::avx2
