// Key pairs from a seed or from the operating system, hedged signing and verification, on top
// of ML-DSA-65 with the empty context string.
#include "rilo/crypto/keys.hpp"

#include <sys/random.h>

#include <cerrno>

#include "ml_dsa65_wipe.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/ml_dsa65.hpp"
#include "rilo/crypto/seeded_rng.hpp"

namespace rilo::crypto {

namespace {

// Fills out from the kernel's random source; false when it cannot.
bool os_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at `done` until the span is full. If 20 of 32 bytes arrive, the next call asks for
    // 12 at offset 20. An empty span succeeds without a call.
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Takes xi by mutable reference because it erases the caller's seed once the keys are expanded, so
// xi cannot be used afterwards.
Result<KeyPair, CryptoError> keypair_from_xi(ml_dsa65::Seed& xi) {
  auto keys = ml_dsa65::keygen_internal(xi);
  mldsa::wipe(xi);
  KeyPair pair;
  pair.public_key.assign(keys.public_key.begin(), keys.public_key.end());
  pair.secret_key.assign(keys.secret_key.begin(), keys.secret_key.end());
  // Must follow the copy into pair.secret_key, which would otherwise receive erased bytes.
  mldsa::wipe(keys.secret_key);
  pair.address_hash = sha3_256(pair.public_key);
  auto address = hash32_to_address(pair.address_hash);
  if (!address.ok()) return make_err(std::move(address).error());
  pair.address = std::move(address).value();
  return pair;
}

}  // namespace

// Deterministic: the same seed gives the same key pair. The seed is not used as xi directly; xi is
// the first output of the generator seeded with it.
Result<KeyPair, CryptoError> generate_keypair_from_seed(const std::array<std::uint8_t, 32>& seed) {
  SeededCryptoRng rng(seed);
  ml_dsa65::Seed xi;
  if (!rng.try_fill_bytes(xi).ok()) return make_err(CryptoError::keygen_or_signing_failed());
  // The generator's state derives from the seed, so it is erased as soon as xi is drawn.
  mldsa::wipe(rng);
  return keypair_from_xi(xi);
}

Result<KeyPair, CryptoError> generate_keypair_random() {
  ml_dsa65::Seed xi;
  if (!os_random(xi)) return make_err(CryptoError::keygen_or_signing_failed());
  return keypair_from_xi(xi);
}

Result<Bytes, CryptoError> sign_message(ByteView message, ByteView secret_key) {
  if (secret_key.size() != ml_dsa65::SECRET_KEY_BYTES) {
    return make_err(CryptoError::invalid_secret_key());
  }
  ml_dsa65::Rnd rnd;
  // Without fresh randomness signing fails; it does not fall back to a deterministic signature.
  if (!os_random(rnd)) return make_err(CryptoError::keygen_or_signing_failed());
  // The empty context is bound into the signature, so verify_signature has to pass the same one.
  auto sig = ml_dsa65::sign(secret_key, message, {}, rnd);
  mldsa::wipe(rnd);
  if (!sig.ok()) return make_err(std::move(sig).error());
  return Bytes(sig->begin(), sig->end());
}

// Wrong lengths give false, just as a bad signature does, so callers cannot tell the two apart.
bool verify_signature(ByteView message, ByteView signature, ByteView public_key) {
  if (public_key.size() != ml_dsa65::PUBLIC_KEY_BYTES) return false;
  if (signature.size() != ml_dsa65::SIGNATURE_BYTES) return false;
  return ml_dsa65::verify(public_key, message, {}, signature);
}

}  // namespace rilo::crypto
