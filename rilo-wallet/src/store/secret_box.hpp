// Passphrase encryption of the wallet contents with libsodium:
//   key   = Argon2id (crypto_pwhash, ALG_ARGON2ID13) of the passphrase with a random 16-byte
//           salt and the stored cost limits;
//   box   = XChaCha20-Poly1305 (IETF) with a random 24-byte nonce and associated data that
//           binds the clear parts of the file (format, address) to the secret part.
// open_box fails with WRONG_PASSPHRASE_TEXT when the tag does not verify: a wrong passphrase
// and a changed file look the same, by design of an authenticated cipher.
// random_bytes fills from the operating system's random source (getrandom). Every function
// first makes sure libsodium is initialised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "store/secret.hpp"

namespace rilo::wallet {

inline constexpr std::string_view WRONG_PASSPHRASE_TEXT =
    "wrong passphrase (or the wallet file was changed)";

struct KdfParams {
  std::uint64_t opslimit = 0;
  std::uint64_t memlimit = 0;
  Bytes salt;  // 16 bytes
};

// The cost used for new wallets (libsodium's "moderate" level: about 256 MiB and a second or
// less on a desktop); tests use the interactive minimum through kdf_params_interactive().
KdfParams kdf_params_default();
KdfParams kdf_params_interactive();
KdfParams kdf_params_sensitive();
std::string_view kdf_name();     // "argon2id13"
std::string_view cipher_name();  // "xchacha20poly1305-ietf"

Result<void, std::string> init_sodium();
void random_bytes(std::uint8_t* out, std::size_t size);

struct SealedBox {
  Bytes nonce;       // 24 bytes
  Bytes ciphertext;  // plaintext size + 16-byte tag
};

// The derived key lives in locked, guarded memory (sodium_malloc) while it exists.
class BoxKey {
 public:
  static Result<BoxKey, std::string> derive(const SecretText& passphrase, const KdfParams& params);
  BoxKey(BoxKey&& other) noexcept;
  BoxKey& operator=(BoxKey&&) = delete;
  BoxKey(const BoxKey&) = delete;
  ~BoxKey();

  SealedBox seal(std::string_view plaintext, std::string_view associated_data) const;
  Result<SecretText, std::string> open(const SealedBox& box,
                                       std::string_view associated_data) const;

 private:
  explicit BoxKey(std::uint8_t* key) : key_(key) {}
  std::uint8_t* key_;
};

}  // namespace rilo::wallet
