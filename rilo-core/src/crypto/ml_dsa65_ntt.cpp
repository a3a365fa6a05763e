// Portable NTT and inverse NTT (Cooley-Tukey forward, Gentleman-Sande inverse), lazy reductions.
#include "ml_dsa65_ntt.hpp"

#include "ml_dsa65_avx2.hpp"
#include "ml_dsa65_backend.hpp"

namespace rilo::crypto::mldsa {

namespace portable {

void ntt(Poly& a) {
  std::size_t m = 0;
  for (std::size_t len = 128; len >= 1; len >>= 1) {
    for (std::size_t start = 0; start < N; start += 2 * len) {
      ++m;
      const std::int32_t zeta = ZETAS[m];
      const std::int32_t zeta_qinv = ZETAS_QINV[m];
      for (std::size_t j = start; j < start + len; ++j) {
        const std::int32_t t = twiddle_mul(zeta, zeta_qinv, a.c[j + len]);
        a.c[j + len] = a.c[j] - t;
        a.c[j] = a.c[j] + t;
      }
    }
  }
}

void inv_ntt_to_montgomery(Poly& a) {
  std::size_t m = N;
  for (std::size_t len = 1; len < N; len <<= 1) {
    for (std::size_t start = 0; start < N; start += 2 * len) {
      --m;
      const std::int32_t zeta = -ZETAS[m];
      const auto zeta_qinv =
          static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(ZETAS_QINV[m]));
      for (std::size_t j = start; j < start + len; ++j) {
        const std::int32_t t = a.c[j];
        a.c[j] = t + a.c[j + len];
        a.c[j + len] = twiddle_mul(zeta, zeta_qinv, t - a.c[j + len]);
      }
    }
    // The sums double with each layer: bring them back after four layers so that
    // inputs up to 4Q cannot overflow.
    if (len == 8) poly_reduce(a);
  }
  for (auto& x : a.c) x = montgomery_mul(INV_NTT_SCALE, x);
}

}  // namespace portable

void ntt(Poly& a) {
  if (avx2_selected()) return avx2::ntt(a);
  portable::ntt(a);
}

void inv_ntt_to_montgomery(Poly& a) {
  if (avx2_selected()) return avx2::inv_ntt_to_montgomery(a);
  portable::inv_ntt_to_montgomery(a);
}

}  // namespace rilo::crypto::mldsa
