// Four-way expansions of A-hat, (s1, s2) and y for the AVX2 back end: the same streams as the
// one-way samplers, four SHAKE instances per permutation. Polynomials left over after the last
// full group of four go through the one-way samplers, which is cheaper than idle lanes.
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

}  // namespace

void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]) {
  constexpr std::size_t COUNT = K * L;
  Seeds<SEED_BYTES + 2> seeds;
  Poly* out[4];
  std::size_t idx = 0;
  for (; idx < COUNT; ++idx) {
    auto& seed = seeds[idx % 4];
    std::memcpy(seed.data(), rho, SEED_BYTES);
    seed[SEED_BYTES] = static_cast<std::uint8_t>(idx % L);      // column
    seed[SEED_BYTES + 1] = static_cast<std::uint8_t>(idx / L);  // row
    out[idx % 4] = &a[idx / L].p[idx % L];
    if (idx % 4 == 3) sample_four<Shake128x4, UNIFORM_FIRST_BYTES>(out, seeds, avx2::take_uniform);
  }
  for (std::size_t j = 0; j < COUNT % 4; ++j) sample_uniform_poly(*out[j], seeds[j].data());
}

void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]) {
  constexpr std::size_t COUNT = L + K;
  Seeds<66> seeds;
  Poly* out[4];
  for (std::size_t r = 0; r < COUNT; ++r) {
    auto& seed = seeds[r % 4];
    std::memcpy(seed.data(), rho_prime, 64);
    seed[64] = static_cast<std::uint8_t>(r);
    seed[65] = 0;
    out[r % 4] = r < L ? &s1.p[r] : &s2.p[r - L];
    if (r % 4 == 3) sample_four<Shake256x4, BOUNDED_FIRST_BYTES>(out, seeds, take_bounded);
  }
  for (std::size_t j = 0; j < COUNT % 4; ++j) sample_bounded_poly(*out[j], seeds[j].data());
  wipe(seeds);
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
