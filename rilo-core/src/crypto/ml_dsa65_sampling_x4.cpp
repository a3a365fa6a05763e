// Four-way expansions of A-hat, (s1, s2) and y for the AVX2 back end: the same streams as the
// one-way samplers, four SHAKE instances per permutation. Two or three polynomials left over
// after the last full group of four still share one four-way sponge (its idle lanes repeat a
// seed into a scratch polynomial): on processors with full-width vector units a four-way
// permutation costs about one and a half scalar ones (on those that split 256-bit operations
// about three, where two leftovers would be a little cheaper one-way). A single leftover goes
// one-way.
#include <algorithm>
#include <cstring>

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_packing.hpp"
#include "ml_dsa65_sampling.hpp"
#include "ml_dsa65_wipe.hpp"
#include "rilo/crypto/keccak_x4.hpp"

namespace rilo::crypto::mldsa::x4 {

namespace {

template <std::size_t SeedBytes>
using Seeds = std::array<std::array<std::uint8_t, SeedBytes>, 4>;

template <std::size_t SeedBytes>
std::array<ByteView, 4> views(const Seeds<SeedBytes>& seeds) {
  return {ByteView(seeds[0]), ByteView(seeds[1]), ByteView(seeds[2]), ByteView(seeds[3])};
}

template <std::size_t Bytes>
std::array<std::span<std::uint8_t>, 4> spans(std::uint8_t (&buf)[4][Bytes], std::size_t n) {
  return {std::span(buf[0], n), std::span(buf[1], n), std::span(buf[2], n), std::span(buf[3], n)};
}

// Rejection-samples four polynomials from four streams: a first squeeze of FirstBytes, then
// one block at a time while any polynomial is short.
template <typename Xof, std::size_t FirstBytes, typename Take, std::size_t SeedBytes>
void sample_four(Poly* const (&out)[4], const Seeds<SeedBytes>& seeds, Take take) {
  Xof xof(views(seeds));
  alignas(32) std::uint8_t buf[4][FirstBytes];
  xof.squeeze(spans(buf, FirstBytes));
  std::size_t filled[4];
  for (int j = 0; j < 4; ++j) filled[j] = take(out[j]->c, 0, buf[j], FirstBytes);
  while (std::min({filled[0], filled[1], filled[2], filled[3]}) < N) {
    xof.squeeze(spans(buf, Xof::BLOCK_BYTES));
    for (int j = 0; j < 4; ++j) {
      if (filled[j] < N) filled[j] = take(out[j]->c, filled[j], buf[j], Xof::BLOCK_BYTES);
    }
  }
  wipe(buf);
  wipe(xof);
}

// Samples polynomials 0..count-1, four at a time: seed_of(idx, seed) writes the seed of
// polynomial idx, poly_of(idx) names it, one_way samples a lone leftover.
template <typename Xof, std::size_t FirstBytes, std::size_t SeedBytes, typename SeedOf,
          typename PolyOf, typename Take, typename OneWay>
void sample_all(std::size_t count, SeedOf seed_of, PolyOf poly_of, Take take, OneWay one_way) {
  Seeds<SeedBytes> seeds;
  Poly* out[4];
  for (std::size_t idx = 0; idx < count; ++idx) {
    seed_of(idx, seeds[idx % 4]);
    out[idx % 4] = poly_of(idx);
    if (idx % 4 == 3) sample_four<Xof, FirstBytes>(out, seeds, take);
  }
  const std::size_t rest = count % 4;
  if (rest == 1) {
    one_way(*out[0], seeds[0].data());
  } else if (rest > 1) {
    Poly scratch;
    for (std::size_t j = rest; j < 4; ++j) {
      seeds[j] = seeds[0];
      out[j] = &scratch;
    }
    sample_four<Xof, FirstBytes>(out, seeds, take);
    wipe(scratch);
  }
  wipe(seeds);
}

}  // namespace

void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]) {
  sample_all<Shake128x4, UNIFORM_FIRST_BYTES, SEED_BYTES + 2>(
      K * L,
      [&](std::size_t idx, std::array<std::uint8_t, SEED_BYTES + 2>& seed) {
        std::memcpy(seed.data(), rho, SEED_BYTES);
        seed[SEED_BYTES] = static_cast<std::uint8_t>(idx % L);      // column
        seed[SEED_BYTES + 1] = static_cast<std::uint8_t>(idx / L);  // row
      },
      [&](std::size_t idx) { return &a[idx / L].p[idx % L]; }, avx2::take_uniform,
      sample_uniform_poly);
}

void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]) {
  sample_all<Shake256x4, BOUNDED_FIRST_BYTES, 66>(
      L + K,
      [&](std::size_t r, std::array<std::uint8_t, 66>& seed) {
        std::memcpy(seed.data(), rho_prime, 64);
        seed[64] = static_cast<std::uint8_t>(r);
        seed[65] = 0;
      },
      [&](std::size_t r) { return r < L ? &s1.p[r] : &s2.p[r - L]; }, avx2::take_bounded,
      sample_bounded_poly);
}

void expand_mask(PolyVecL& y, const std::uint8_t rho_second[64], std::uint16_t kappa) {
  constexpr std::size_t BYTES = 5 * Shake256x4::BLOCK_BYTES;  // whole blocks covering 640
  static_assert(BYTES >= Z_POLY_BYTES && L >= 4);
  Seeds<66> seeds;
  for (std::size_t j = 0; j < 4; ++j) {
    const auto n = static_cast<std::uint16_t>(kappa + j);
    std::memcpy(seeds[j].data(), rho_second, 64);
    seeds[j][64] = static_cast<std::uint8_t>(n);
    seeds[j][65] = static_cast<std::uint8_t>(n >> 8);
  }
  Shake256x4 xof(views(seeds));
  alignas(32) std::uint8_t buf[4][BYTES];
  xof.squeeze(spans(buf, BYTES));
  for (std::size_t j = 0; j < 4; ++j) z_unpack(y.p[j], buf[j]);
  wipe(buf);
  wipe(xof);
  for (std::size_t r = 4; r < L; ++r) {
    const auto n = static_cast<std::uint16_t>(kappa + r);
    seeds[0][64] = static_cast<std::uint8_t>(n);
    seeds[0][65] = static_cast<std::uint8_t>(n >> 8);
    sample_mask_poly(y.p[r], seeds[0].data());
  }
  wipe(seeds);
}

}  // namespace rilo::crypto::mldsa::x4
