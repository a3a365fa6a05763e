// ML-DSA.Verify_internal from mu: recompute w1' = UseHint(h, A z - c t1 2^d) and compare the
// challenge hash. All inputs are public, so early exits are fine here.
#include <cstring>

#include "ml_dsa65_algorithms.hpp"
#include "ml_dsa65_ntt.hpp"
#include "ml_dsa65_packing.hpp"
#include "ml_dsa65_rounding.hpp"
#include "ml_dsa65_sampling.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto::mldsa {

bool verify(const std::uint8_t pk[PUBLIC_KEY_BYTES], const std::uint8_t mu[MU_BYTES],
            const std::uint8_t sig[SIGNATURE_BYTES]) {
  SignatureParts s;
  if (!sig_decode(s, sig)) return false;
  if (!polyvec_norm_below(s.z, GAMMA1 - BETA)) return false;
  PublicKeyParts p;
  pk_decode(p, pk);

  Matrix a;
  expand_a(a, p.rho);
  Poly c;
  sample_in_ball(c, s.ctilde);
  ntt(c);
  polyvec_ntt(s.z);
  PolyVecK w;
  matrix_mul(w, a, s.z);
  for (std::size_t i = 0; i < K; ++i) {
    Poly& t1 = p.t1.p[i];
    poly_shift_left_d(t1);
    ntt(t1);
    poly_pointwise(t1, c, t1);
    poly_sub(w.p[i], w.p[i], t1);
    inv_ntt_to_montgomery(w.p[i]);
    poly_freeze(w.p[i]);
    poly_use_hint(w.p[i], w.p[i], s.hint.p[i]);
  }
  std::uint8_t w1_packed[W1_PACKED_BYTES];
  w1_encode(w1_packed, w);
  std::uint8_t ctilde[CTILDE_BYTES];
  Shake256 h;
  h.absorb(ByteView(mu, MU_BYTES));
  h.absorb(w1_packed);
  h.squeeze(ctilde);
  return std::memcmp(ctilde, s.ctilde, CTILDE_BYTES) == 0;
}

}  // namespace rilo::crypto::mldsa
