// Portable NTT and inverse NTT (Cooley-Tukey forward, Gentleman-Sande inverse), lazy reductions.
#include "ml_dsa65_ntt.hpp"

namespace rilo::crypto::mldsa {

namespace portable {

void ntt(Poly& a) {
  std::size_t m = 0;
  for (std::size_t len = 128; len >= 1; len >>= 1) {
    for (std::size_t start = 0; start < N; start += 2 * len) {
      const std::int32_t zeta = ZETAS[++m];
      for (std::size_t j = start; j < start + len; ++j) {
        const std::int32_t t = montgomery_mul(zeta, a.c[j + len]);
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
      const std::int32_t zeta = -ZETAS[--m];
      for (std::size_t j = start; j < start + len; ++j) {
        const std::int32_t t = a.c[j];
        a.c[j] = t + a.c[j + len];
        a.c[j + len] = montgomery_mul(zeta, t - a.c[j + len]);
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
  portable::ntt(a);
}

void inv_ntt_to_montgomery(Poly& a) {
  portable::inv_ntt_to_montgomery(a);
}

}  // namespace rilo::crypto::mldsa
