/*
 * Turns a passphrase into a key and uses that key to encrypt and authenticate data with libsodium.
 * BoxKey::derive checks the parameters and runs the slow password hash once; the resulting object
 * owns the key memory and can then seal and open many boxes. seal stores a fresh nonce in each
 * box, and open needs that nonce, the same key and the same associated data. The parameter presets
 * leave the salt empty, so a caller must fill it before derive.
 */
#include "store/secret_box.hpp"

#include <sodium.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace rilo::wallet {

void wipe(void* data, std::size_t size) {
  if (size != 0) sodium_memzero(data, size);
}

KdfParams kdf_params_default() {
  KdfParams p;
  p.opslimit = crypto_pwhash_OPSLIMIT_MODERATE;
  p.memlimit = crypto_pwhash_MEMLIMIT_MODERATE;
  return p;
}

KdfParams kdf_params_interactive() {
  KdfParams p;
  p.opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  p.memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  return p;
}

KdfParams kdf_params_sensitive() {
  KdfParams p;
  p.opslimit = crypto_pwhash_OPSLIMIT_SENSITIVE;
  p.memlimit = crypto_pwhash_MEMLIMIT_SENSITIVE;
  return p;
}

// Written to wallet files and compared when they are parsed, so this text must keep matching the
// algorithm that derive passes to crypto_pwhash.
std::string_view kdf_name() {
  return "argon2id13";
}
std::string_view cipher_name() {
  return "xchacha20poly1305-ietf";
}

Result<void, std::string> init_sodium() {
  // sodium_init returns 1 when the library is already set up, so only a negative value is a
  // failure and repeated calls are fine.
  if (sodium_init() < 0) return make_err(std::string("libsodium failed to initialise"));
  return {};
}

// getrandom may deliver less than asked, so the loop goes on behind the bytes already filled:
// after 10 of 24 it asks for 14 more at out + 10.
void random_bytes(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(out + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done < size) {                      // no getrandom (very old kernel): libsodium's own source
    if (sodium_init() < 0) std::abort();  // no random source at all: nothing safe to do
    randombytes_buf(out + done, size - done);
  }
}

Result<BoxKey, std::string> BoxKey::derive(const SecretText& passphrase, const KdfParams& params) {
  RILO_TRY(init_sodium());
  if (params.salt.size() != crypto_pwhash_SALTBYTES) {
    return make_err(std::string("wallet file has a bad key-derivation salt"));
  }
  // The limits can come from a parsed file, so they are checked before memlimit is cast to size_t
  // and before any memory is spent on hashing.
  if (params.opslimit < crypto_pwhash_OPSLIMIT_MIN ||
      params.opslimit > crypto_pwhash_OPSLIMIT_MAX ||
      params.memlimit < crypto_pwhash_MEMLIMIT_MIN ||
      params.memlimit > crypto_pwhash_MEMLIMIT_MAX) {
    return make_err(std::string("wallet file has key-derivation limits out of range"));
  }
  auto* key =
      static_cast<std::uint8_t*>(sodium_malloc(crypto_aead_xchacha20poly1305_ietf_KEYBYTES));
  if (key == nullptr) return make_err(std::string("out of memory for the wallet key"));
  const std::string& pw = passphrase.str();
  if (crypto_pwhash(key, crypto_aead_xchacha20poly1305_ietf_KEYBYTES, pw.data(), pw.size(),
                    params.salt.data(), params.opslimit, static_cast<std::size_t>(params.memlimit),
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // No BoxKey owns the buffer yet, so it has to be freed here.
    sodium_free(key);
    return make_err(std::string("key derivation failed (not enough memory?)"));
  }
  return BoxKey(key);
}

// Clearing the source leaves a single owner; otherwise both destructors would free the same
// memory. A moved-from BoxKey has no key left to seal or open with.
BoxKey::BoxKey(BoxKey&& other) noexcept : key_(other.key_) {
  other.key_ = nullptr;
}

BoxKey::~BoxKey() {
  if (key_ != nullptr) sodium_free(key_);  // sodium_free wipes before releasing
}

SealedBox BoxKey::seal(std::string_view plaintext, std::string_view associated_data) const {
  SealedBox box;
  box.nonce.resize(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  // A nonce must not repeat under one key. With 24 random bytes a repeat is negligible, so no
  // counter has to be stored.
  random_bytes(box.nonce.data(), box.nonce.size());
  box.ciphertext.resize(plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      box.ciphertext.data(), &written, reinterpret_cast<const unsigned char*>(plaintext.data()),
      plaintext.size(), reinterpret_cast<const unsigned char*>(associated_data.data()),
      associated_data.size(), nullptr, box.nonce.data(), key_);
  box.ciphertext.resize(static_cast<std::size_t>(written));
  return box;
}

Result<SecretText, std::string> BoxKey::open(const SealedBox& box,
                                             std::string_view associated_data) const {
  // The minimum length also guards the subtraction below: a 10-byte ciphertext minus the 16-byte
  // tag would wrap to a huge size. Exactly 16 bytes passes and stands for an empty plaintext.
  if (box.nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES ||
      box.ciphertext.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES) {
    return make_err(std::string("wallet file is damaged (bad nonce or ciphertext length)"));
  }
  SecretText plain(
      std::string(box.ciphertext.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0'));
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.str().data()), &written, nullptr,
          box.ciphertext.data(), box.ciphertext.size(),
          reinterpret_cast<const unsigned char*>(associated_data.data()), associated_data.size(),
          box.nonce.data(), key_) != 0) {
    return make_err(std::string(WRONG_PASSPHRASE_TEXT));
  }
  plain.str().resize(static_cast<std::size_t>(written));
  return plain;
}

}  // namespace rilo::wallet
