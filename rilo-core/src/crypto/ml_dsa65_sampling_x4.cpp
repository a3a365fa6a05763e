// Four-way expansions of A-hat, (s1, s2) and y: the same streams as the one-way samplers, four
// SHAKE instances per permutation. Groups that are not full repeat their last seed and the
// extra outputs are dropped.
#include <cstring>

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

// Rejection-samples up to four polynomials from four streams: a first squeeze of FirstBytes,
// then one block at a time while any polynomial is short.
template <typename Xof, std::size_t FirstBytes, typename Take, std::size_t SeedBytes>
void sample_four(Poly* const (&out)[4], const Seeds<SeedBytes>& seeds, Take take) {
  constexpr std::size_t BLOCK = Xof::BLOCK_BYTES;
  Xof xof(views(seeds));
  alignas(32) std::uint8_t buf[4][FirstBytes];
  xof.squeeze({std::span(buf[0]), std::span(buf[1]), std::span(buf[2]), std::span(buf[3])});
  std::size_t filled[4];
  Poly spare;
  bool short_of_coefficients = false;
  for (int j = 0; j < 4; ++j) {
    filled[j] = take((out[j] ? out[j] : &spare)->c, 0, buf[j], FirstBytes);
    short_of_coefficients |= out[j] != nullptr && filled[j] < N;
  }
  while (short_of_coefficients) {
    xof.squeeze({std::span(buf[0], BLOCK), std::span(buf[1], BLOCK), std::span(buf[2], BLOCK),
                 std::span(buf[3], BLOCK)});
    short_of_coefficients = false;
    for (int j = 0; j < 4; ++j) {
      if (out[j] == nullptr || filled[j] >= N) continue;
      filled[j] = take(out[j]->c, filled[j], buf[j], BLOCK);
      short_of_coefficients |= filled[j] < N;
    }
  }
  wipe(buf);
  wipe(spare);
}

}  // namespace

void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]) {
  constexpr std::size_t COUNT = K * L;
  for (std::size_t first = 0; first < COUNT; first += 4) {
    Seeds<SEED_BYTES + 2> seeds;
    Poly* out[4] = {};
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t idx = std::min(first + j, COUNT - 1);
      std::memcpy(seeds[j].data(), rho, SEED_BYTES);
      seeds[j][SEED_BYTES] = static_cast<std::uint8_t>(idx % L);      // column
      seeds[j][SEED_BYTES + 1] = static_cast<std::uint8_t>(idx / L);  // row
      if (first + j < COUNT) out[j] = &a[idx / L].p[idx % L];
    }
    sample_four<Shake128x4, UNIFORM_FIRST_BYTES>(out, seeds, take_uniform);
  }
}

void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]) {
  constexpr std::size_t COUNT = L + K;
  for (std::size_t first = 0; first < COUNT; first += 4) {
    Seeds<66> seeds;
    Poly* out[4] = {};
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t r = std::min(first + j, COUNT - 1);
      std::memcpy(seeds[j].data(), rho_prime, 64);
      seeds[j][64] = static_cast<std::uint8_t>(r);
      seeds[j][65] = 0;
      if (first + j < COUNT) out[j] = r < L ? &s1.p[r] : &s2.p[r - L];
    }
    sample_four<Shake256x4, BOUNDED_FIRST_BYTES>(out, seeds, take_bounded);
    wipe(seeds);
  }
}

void expand_mask(PolyVecL& y, const std::uint8_t rho_second[64], std::uint16_t kappa) {
  constexpr std::size_t BYTES = 5 * Shake256x4::BLOCK_BYTES;  // whole blocks covering 640
  static_assert(BYTES >= Z_POLY_BYTES);
  for (std::size_t first = 0; first < L; first += 4) {
    Seeds<66> seeds;
    for (std::size_t j = 0; j < 4; ++j) {
      const auto n = static_cast<std::uint16_t>(kappa + std::min(first + j, L - 1));
      std::memcpy(seeds[j].data(), rho_second, 64);
      seeds[j][64] = static_cast<std::uint8_t>(n);
      seeds[j][65] = static_cast<std::uint8_t>(n >> 8);
    }
    Shake256x4 xof(views(seeds));
    alignas(32) std::uint8_t buf[4][BYTES];
    xof.squeeze({std::span(buf[0]), std::span(buf[1]), std::span(buf[2]), std::span(buf[3])});
    for (std::size_t j = 0; j < 4 && first + j < L; ++j) z_unpack(y.p[first + j], buf[j]);
    wipe(buf);
    wipe(seeds);
  }
}

}  // namespace rilo::crypto::mldsa::x4
