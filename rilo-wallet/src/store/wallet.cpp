/*
 * Creates, inspects, unlocks and saves wallet files by joining key derivation, encryption, the
 * JSON format and atomic writing. Creating and opening mirror each other: one goes from seed to
 * address, key, box and file, the other goes from file to key, secrets and seed, then compares the
 * address. An unlocked wallet keeps its derived key, and changes made through secrets() reach the
 * disk only when save is called.
 */
#include "store/wallet.hpp"

#include <cstdlib>

#include "store/atomic_file.hpp"

namespace rilo::wallet {

Result<std::string, std::string> default_wallet_path() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return make_err(std::string("HOME is not set; name a wallet file with --wallet FILE"));
  }
  const std::string dir = std::string(home) + "/.rilo-wallet";
  // mkdir makes one level only, so the home directory itself must already exist.
  RILO_TRY(ensure_private_dir(dir));
  return dir + "/wallet.json";
}

Result<std::string, std::string> create_wallet(const std::string& path,
                                               const SecretText& passphrase, const Secret32& seed,
                                               const KdfParams& kdf) {
  auto key = SigningKey::from_seed(seed);
  if (!key) return make_err(std::move(key).error());
  WalletFile file;
  file.address = key->address();
  file.kdf = kdf;
  // Any salt in the caller's parameters is replaced, so each wallet gets its own. It must be
  // filled before derive, which reads it from file.kdf.
  file.kdf.salt.resize(16);
  random_bytes(file.kdf.salt.data(), file.kdf.salt.size());
  auto box_key = BoxKey::derive(passphrase, file.kdf);
  if (!box_key) return make_err(std::move(box_key).error());
  WalletSecrets secrets;
  secrets.seed = seed;
  // The address must already be set, because associated_data includes it.
  file.box = box_key->seal(encode_secrets(secrets).str(), file.associated_data());
  RILO_TRY(write_private_file(path, serialize_wallet_file(file), Replace::No));
  return file.address;
}

Result<std::string, std::string> read_wallet_address(const std::string& path) {
  auto text = read_small_file(path);
  if (!text) return make_err(std::move(text).error());
  auto file = parse_wallet_file(*text);
  if (!file) return make_err(std::move(file).error());
  return file->address;
}

Result<UnlockedWallet, std::string> UnlockedWallet::open(const std::string& path,
                                                         const SecretText& passphrase) {
  auto text = read_small_file(path);
  if (!text) return make_err(std::move(text).error());
  auto file = parse_wallet_file(*text);
  if (!file) return make_err(std::move(file).error());
  auto key = BoxKey::derive(passphrase, file->kdf);
  if (!key) return make_err(std::move(key).error());
  auto plain = key->open(file->box, file->associated_data());
  if (!plain) return make_err(std::move(plain).error());
  auto secrets = decode_secrets(*plain);
  if (!secrets) return make_err(std::move(secrets).error());
  auto signing = SigningKey::from_seed(secrets->seed);
  if (!signing) return make_err(std::move(signing).error());
  // Decryption shows that the address is the one sealed with the secrets, not that it belongs to
  // the seed, so it is derived again and compared. This key is then dropped; signing_key() makes a
  // new one on demand.
  if (signing->address() != file->address) {
    return make_err(std::string("wallet file is inconsistent: its seed does not give its address"));
  }
  return UnlockedWallet(path, std::move(*file), std::move(*key), std::move(*secrets));
}

// The key and its salt stay the same, so no passphrase or slow derivation is needed. If the write
// fails, only the box in memory is new, and the next save builds another.
Result<void, std::string> UnlockedWallet::save() {
  file_.box = key_.seal(encode_secrets(secrets_).str(), file_.associated_data());
  return write_private_file(path_, serialize_wallet_file(file_), Replace::Yes);
}

}  // namespace rilo::wallet
