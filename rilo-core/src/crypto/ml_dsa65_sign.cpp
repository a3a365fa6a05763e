// ML-DSA.Sign_internal from mu: the Fiat-Shamir-with-aborts loop over masks y, until z and the
// hint pass every bound.
//
// The products c s1 and c s2 have coefficients of at most BETA = 196 in magnitude, so two of
// them fit in one residue mod Q as a + 512 b (|a + 512 b| <= 196 * 513 < Q / 2): the secret
// vectors are kept in the NTT domain as such pairs, and one inverse transform recovers two
// products exactly. The bound checks are independent, so the one that fails most often (the
// low bits of w - c s2) comes first; which attempt succeeds does not depend on the order.
#include <cstring>

#include "ml_dsa65_algorithms.hpp"
#include "ml_dsa65_ntt.hpp"
#include "ml_dsa65_packing.hpp"
#include "ml_dsa65_rounding.hpp"
#include "ml_dsa65_sampling.hpp"
#include "ml_dsa65_wipe.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto::mldsa {

namespace {

constexpr int PAIR_SHIFT = 9;  // the second product of a pair is scaled by 512

// The polynomials of an M-vector in pairs (the last one alone when M is odd).
template <std::size_t M>
using PairedVec = PolyVec<(M + 1) / 2>;

template <std::size_t M>
void pair_up(PairedVec<M>& out, const PolyVec<M>& v) {
  for (std::size_t i = 0; i < M; i += 2) {
    Poly& p = out.p[i / 2];
    p = v.p[i];
    if (i + 1 < M) {
      for (std::size_t j = 0; j < N; ++j) p.c[j] += v.p[i + 1].c[j] * (1 << PAIR_SHIFT);
    }
  }
}

// c times every polynomial of an M-vector of short ones held in pairs, exactly.
template <std::size_t M>
void short_products(PolyVec<M>& out, Poly& packed, const Poly& c_hat, const PairedVec<M>& pairs) {
  for (std::size_t i = 0; i < M; i += 2) {
    poly_pointwise(packed, c_hat, pairs.p[i / 2]);
    inv_ntt_to_montgomery(packed);
    // Exactly a + 512 b: the other representatives lie beyond reduce32's range.
    poly_reduce(packed);
    for (std::size_t j = 0; j < N; ++j) {
      const std::int32_t x = packed.c[j];
      const std::int32_t a = ((x + 256) & 511) - 256;
      out.p[i].c[j] = a;
      if (i + 1 < M) out.p[i + 1].c[j] = (x - a) >> PAIR_SHIFT;
    }
  }
}

struct SignSecrets {
  SecretKeyParts sk;
  PairedVec<L> s1_pairs_hat;
  PairedVec<K> s2_pairs_hat;
  PolyVecK t0_hat;
  std::uint8_t rho_second[64];
  PolyVecL y;
  PolyVecL z;
  PolyVecK w;
  PolyVecK w1;
  PolyVecK w0;
  PolyVecK r;   // w - c s2
  PolyVecK cs;  // c s2, then c s1
  Poly packed;
  PolyVecK ct0;
  PolyVecK hint;
  Poly c;
  std::uint8_t w1_packed[W1_PACKED_BYTES];
  std::uint8_t ctilde[CTILDE_BYTES];
};

// One attempt with mask counter kappa; true when (z, hint) passed every bound.
bool attempt(SignSecrets& s, const Matrix& a, const std::uint8_t mu[MU_BYTES],
             std::uint16_t kappa) {
  expand_mask(s.y, s.rho_second, kappa);
  s.z = s.y;
  polyvec_ntt(s.z);
  matrix_mul(s.w, a, s.z);
  for (std::size_t i = 0; i < K; ++i) {
    inv_ntt_to_montgomery(s.w.p[i]);
    poly_freeze_decompose(s.w1.p[i], s.w0.p[i], s.w.p[i]);
  }
  w1_encode(s.w1_packed, s.w1);
  Shake256 h;
  h.absorb(ByteView(mu, MU_BYTES));
  h.absorb(s.w1_packed);
  h.squeeze(s.ctilde);
  wipe(h);
  sample_in_ball(s.c, s.ctilde);
  ntt(s.c);

  short_products(s.cs, s.packed, s.c, s.s2_pairs_hat);
  for (std::size_t i = 0; i < K; ++i) {
    poly_sub(s.r.p[i], s.w.p[i], s.cs.p[i]);
    poly_freeze_decompose(s.w1.p[i], s.w0.p[i], s.r.p[i]);  // only the low part is needed here
  }
  if (!polyvec_norm_below(s.w0, GAMMA2 - BETA)) return false;

  short_products(s.z, s.packed, s.c, s.s1_pairs_hat);
  for (std::size_t i = 0; i < L; ++i) poly_add(s.z.p[i], s.z.p[i], s.y.p[i]);  // |z| < Q / 2
  if (!polyvec_norm_below(s.z, GAMMA1 - BETA)) return false;

  polyvec_pointwise(s.ct0, s.c, s.t0_hat);
  for (std::size_t i = 0; i < K; ++i) {
    inv_ntt_to_montgomery(s.ct0.p[i]);
    poly_reduce(s.ct0.p[i]);
  }
  if (!polyvec_norm_below(s.ct0, GAMMA2)) return false;

  // MakeHint(-ct0, w - cs2 + ct0): compares the high bits of w - cs2 + ct0 and of w - cs2.
  unsigned ones = 0;
  for (std::size_t i = 0; i < K; ++i) {
    poly_add(s.w.p[i], s.r.p[i], s.ct0.p[i]);
    poly_freeze(s.w.p[i]);
    ones += poly_make_hint(s.hint.p[i], s.w.p[i], s.r.p[i]);
  }
  return ones <= OMEGA;
}

}  // namespace

SignOutcome sign(std::uint8_t sig[SIGNATURE_BYTES], const std::uint8_t sk[SECRET_KEY_BYTES],
                 const std::uint8_t mu[MU_BYTES], const std::uint8_t rnd[RND_BYTES]) {
  SignSecrets s;
  if (!sk_decode(s.sk, sk)) {
    wipe(s);
    return SignOutcome::InvalidSecretKey;
  }
  pair_up(s.s1_pairs_hat, s.sk.s1);
  pair_up(s.s2_pairs_hat, s.sk.s2);
  s.t0_hat = s.sk.t0;
  polyvec_ntt(s.s1_pairs_hat);
  polyvec_ntt(s.s2_pairs_hat);
  polyvec_ntt(s.t0_hat);
  Matrix a;
  expand_a(a, s.sk.rho);

  Shake256 h;
  h.absorb(ByteView(s.sk.key, SEED_BYTES));
  h.absorb(ByteView(rnd, RND_BYTES));
  h.absorb(ByteView(mu, MU_BYTES));
  h.squeeze(s.rho_second);
  wipe(h);

  // The mask counter is written in two bytes: stop before it would wrap.
  SignOutcome outcome = SignOutcome::CounterExhausted;
  for (std::uint32_t kappa = 0; kappa + L <= 65536; kappa += L) {
    if (attempt(s, a, mu, static_cast<std::uint16_t>(kappa))) {
      sig_encode(sig, s.ctilde, s.z, s.hint);
      outcome = SignOutcome::Signed;
      break;
    }
  }
  wipe(s);
  return outcome;
}

}  // namespace rilo::crypto::mldsa
