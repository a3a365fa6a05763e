// ML-DSA.KeyGen_internal: expand xi into (rho, rho', K), sample A-hat and (s1, s2),
// t = A s1 + s2, split t into (t1, t0) and encode both keys.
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
struct KeygenSecrets {
  std::uint8_t expanded[128];  // rho || rho' || K
  SecretKeyParts sk;
  PolyVecL s1_hat;
  PolyVecK t;
  PolyVecK t1;
};
}  // namespace

void keygen(std::uint8_t pk[PUBLIC_KEY_BYTES], std::uint8_t sk[SECRET_KEY_BYTES],
            const std::uint8_t xi[SEED_BYTES]) {
  KeygenSecrets s;
  std::uint8_t input[SEED_BYTES + 2];
  std::memcpy(input, xi, SEED_BYTES);
  input[SEED_BYTES] = static_cast<std::uint8_t>(K);
  input[SEED_BYTES + 1] = static_cast<std::uint8_t>(L);
  shake256(input, s.expanded);
  wipe(input);
  const std::uint8_t* rho = s.expanded;
  const std::uint8_t* rho_prime = s.expanded + 32;
  std::memcpy(s.sk.rho, rho, SEED_BYTES);
  std::memcpy(s.sk.key, s.expanded + 96, SEED_BYTES);

  Matrix a;
  expand_a(a, rho);
  expand_s(s.sk.s1, s.sk.s2, rho_prime);

  s.s1_hat = s.sk.s1;
  polyvec_ntt(s.s1_hat);
  matrix_mul(s.t, a, s.s1_hat);
  for (std::size_t i = 0; i < K; ++i) {
    inv_ntt_to_montgomery(s.t.p[i]);
    poly_add(s.t.p[i], s.t.p[i], s.sk.s2.p[i]);
    poly_freeze(s.t.p[i]);
    poly_power2round(s.t1.p[i], s.sk.t0.p[i], s.t.p[i]);
  }

  pk_encode(pk, rho, s.t1);
  public_key_hash(s.sk.tr, pk);
  sk_encode(sk, s.sk);
  wipe(s);
}

}  // namespace rilo::crypto::mldsa
