// The byte encodings of keys and signatures: fixed-width little-endian bit packing of
// coefficients, the public key (rho, t1), the secret key (rho, K, tr, s1, s2, t0), the signature
// (c-tilde, z, hint) and the packing of w1 that is hashed into the challenge.
// Decoders that can meet malformed input report it by returning false; every byte string of the
// right length decodes as a public key.
#pragma once

#include <cstdint>

#include "ml_dsa65_params.hpp"
#include "ml_dsa65_poly.hpp"

namespace rilo::crypto::mldsa {

struct PublicKeyParts {
  std::uint8_t rho[SEED_BYTES];
  PolyVecK t1;
};

struct SecretKeyParts {
  std::uint8_t rho[SEED_BYTES];
  std::uint8_t key[SEED_BYTES];
  std::uint8_t tr[TR_BYTES];
  PolyVecL s1;
  PolyVecK s2;
  PolyVecK t0;
};

struct SignatureParts {
  std::uint8_t ctilde[CTILDE_BYTES];
  PolyVecL z;
  PolyVecK hint;  // coefficients 0 or 1
};

void pk_encode(std::uint8_t out[PUBLIC_KEY_BYTES], const std::uint8_t rho[SEED_BYTES],
               const PolyVecK& t1);
void pk_decode(PublicKeyParts& pk, const std::uint8_t in[PUBLIC_KEY_BYTES]);

void sk_encode(std::uint8_t out[SECRET_KEY_BYTES], const SecretKeyParts& sk);
// False when a coefficient of s1 or s2 lies outside [-ETA, ETA] (such a key cannot come from
// key generation). The check does not branch on the coefficients.
bool sk_decode(SecretKeyParts& sk, const std::uint8_t in[SECRET_KEY_BYTES]);

// z must be centred (|z| < GAMMA1) and the hint hold at most OMEGA ones.
void sig_encode(std::uint8_t out[SIGNATURE_BYTES], const std::uint8_t ctilde[CTILDE_BYTES],
                const PolyVecL& z, const PolyVecK& hint);
// False when the hint encoding breaks a rule: per polynomial the positions strictly increase,
// the running counts never decrease and stay <= OMEGA, and unused position bytes are zero.
bool sig_decode(SignatureParts& sig, const std::uint8_t in[SIGNATURE_BYTES]);

// w1 with coefficients in [0, 15], four bits each.
void w1_encode(std::uint8_t out[W1_PACKED_BYTES], const PolyVecK& w1);

// Single-polynomial packers, also used by the sampling of y.
void z_unpack(Poly& z, const std::uint8_t in[Z_POLY_BYTES]);

}  // namespace rilo::crypto::mldsa
