// The public ML-DSA-65 entry points: length checks, the framing of M' and the hashing of mu.
#include <cstring>

#include "ml_dsa65_algorithms.hpp"
#include "ml_dsa65_wipe.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/ml_dsa65.hpp"

namespace rilo::crypto {

namespace mldsa {

// Signing reads tr from the secret key, where keygen stored this same hash, while verification
// recomputes it here. Both must agree, or the two sides derive different mu values.
void public_key_hash(std::uint8_t tr[TR_BYTES], const std::uint8_t pk[PUBLIC_KEY_BYTES]) {
  shake256(ByteView(pk, PUBLIC_KEY_BYTES), std::span(tr, TR_BYTES));
}

// Pieces are absorbed in list order with nothing between them, so {frame, context, message} gives
// the same mu as one buffer holding those bytes end to end.
void message_representative(std::uint8_t mu[MU_BYTES], const std::uint8_t tr[TR_BYTES],
                            std::initializer_list<ByteView> message_prime) {
  Shake256 h;
  h.absorb(ByteView(tr, TR_BYTES));
  for (const ByteView piece : message_prime) h.absorb(piece);
  h.squeeze(std::span(mu, MU_BYTES));
}

}  // namespace mldsa

namespace ml_dsa65 {

namespace {

// Lengths are checked against this namespace's constants, then bare pointers go to mldsa functions
// that assume their own sizes, so the two sets must match.
static_assert(PUBLIC_KEY_BYTES == mldsa::PUBLIC_KEY_BYTES);
static_assert(SECRET_KEY_BYTES == mldsa::SECRET_KEY_BYTES);
static_assert(SIGNATURE_BYTES == mldsa::SIGNATURE_BYTES);

// tr sits after rho and K in the secret key.
const std::uint8_t* secret_key_tr(ByteView secret_key) {
  // Points into the caller's key without copying, so the length must be checked before calling.
  return secret_key.data() + 64;
}

Result<Signature, CryptoError> sign_with_mu(ByteView secret_key, const std::uint8_t* mu,
                                            const Rnd& rnd) {
  Signature sig;
  switch (mldsa::sign(sig.data(), secret_key.data(), mu, rnd.data())) {
    case mldsa::SignOutcome::Signed:
      return sig;
    case mldsa::SignOutcome::InvalidSecretKey:
      return make_err(CryptoError::invalid_secret_key());
    // Leaves the switch for the general failure below, which sign also returns for an overlong
    // context.
    case mldsa::SignOutcome::CounterExhausted:
      break;
  }
  return make_err(CryptoError::keygen_or_signing_failed());
}

}  // namespace

// Depends on xi alone: the same seed gives the same key pair.
EncodedKeyPair keygen_internal(const Seed& xi) {
  EncodedKeyPair keys;
  mldsa::keygen(keys.public_key.data(), keys.secret_key.data(), xi.data());
  return keys;
}

Result<Signature, CryptoError> sign(ByteView secret_key, ByteView message, ByteView context,
                                    const Rnd& rnd) {
  if (secret_key.size() != SECRET_KEY_BYTES) return make_err(CryptoError::invalid_secret_key());
  if (context.size() > MAX_CONTEXT_BYTES) return make_err(CryptoError::keygen_or_signing_failed());
  // The length byte fixes where the context ends. Context "ab" with message "c" gives 0, 2, a, b,
  // c, while "a" with "bc" gives 0, 1, a, b, c, so their mu values differ.
  const std::uint8_t frame[2] = {0, static_cast<std::uint8_t>(context.size())};
  Mu mu;
  mldsa::message_representative(mu.data(), secret_key_tr(secret_key),
                                {ByteView(frame), context, message});
  auto result = sign_with_mu(secret_key, mu.data(), rnd);
  // The result is held in a local so that mu is wiped on success and failure alike.
  mldsa::wipe(mu);
  return result;
}

// Adds no frame: message_prime must already carry the zero byte, context length and context if
// verify is to accept the signature.
Result<Signature, CryptoError> sign_internal(ByteView secret_key, ByteView message_prime,
                                             const Rnd& rnd) {
  if (secret_key.size() != SECRET_KEY_BYTES) return make_err(CryptoError::invalid_secret_key());
  Mu mu;
  mldsa::message_representative(mu.data(), secret_key_tr(secret_key), {message_prime});
  auto result = sign_with_mu(secret_key, mu.data(), rnd);
  mldsa::wipe(mu);
  return result;
}

// The caller must have hashed mu with this key's tr; nothing here checks that.
Result<Signature, CryptoError> sign_mu(ByteView secret_key, const Mu& mu, const Rnd& rnd) {
  if (secret_key.size() != SECRET_KEY_BYTES) return make_err(CryptoError::invalid_secret_key());
  return sign_with_mu(secret_key, mu.data(), rnd);
}

bool verify_mu(ByteView public_key, const Mu& mu, ByteView signature) {
  if (public_key.size() != PUBLIC_KEY_BYTES || signature.size() != SIGNATURE_BYTES) return false;
  return mldsa::verify(public_key.data(), mu.data(), signature.data());
}

bool verify_internal(ByteView public_key, ByteView message_prime, ByteView signature) {
  if (public_key.size() != PUBLIC_KEY_BYTES || signature.size() != SIGNATURE_BYTES) return false;
  std::uint8_t tr[mldsa::TR_BYTES];
  mldsa::public_key_hash(tr, public_key.data());
  Mu mu;
  mldsa::message_representative(mu.data(), tr, {message_prime});
  return mldsa::verify(public_key.data(), mu.data(), signature.data());
}

bool verify(ByteView public_key, ByteView message, ByteView context, ByteView signature) {
  if (public_key.size() != PUBLIC_KEY_BYTES || signature.size() != SIGNATURE_BYTES) return false;
  // Must precede the cast to one byte below, where a length of 256 would become 0.
  if (context.size() > MAX_CONTEXT_BYTES) return false;
  std::uint8_t tr[mldsa::TR_BYTES];
  mldsa::public_key_hash(tr, public_key.data());
  // Has to match the frame built in sign byte for byte.
  const std::uint8_t frame[2] = {0, static_cast<std::uint8_t>(context.size())};
  Mu mu;
  mldsa::message_representative(mu.data(), tr, {ByteView(frame), context, message});
  return mldsa::verify(public_key.data(), mu.data(), signature.data());
}

}  // namespace ml_dsa65

}  // namespace rilo::crypto
