// A wallet on disk and its unlocked form.
//   create_wallet   makes a new wallet file for `seed`, encrypted under `passphrase`; refuses
//                   to replace an existing file. Returns the address.
//   read_wallet_address  the clear address of a wallet file (no passphrase needed).
//   UnlockedWallet::open  reads, decrypts and checks a wallet file (the seed must give the
//                   stored address). A wrong passphrase fails with WRONG_PASSPHRASE_TEXT and
//                   writes nothing.
//   UnlockedWallet::save  re-encrypts the secrets (fresh nonce, same key) and replaces the
//                   file atomically; the old contents stay intact if anything fails.
// default_wallet_path is $HOME/.rilo-wallet/wallet.json (the folder is made with mode 0700).
#pragma once

#include <string>

#include "rilo/common/result.hpp"
#include "store/secret_box.hpp"
#include "store/signing_key.hpp"
#include "store/wallet_file.hpp"
#include "store/wallet_secrets.hpp"

namespace rilo::wallet {

Result<std::string, std::string> default_wallet_path();

Result<std::string, std::string> create_wallet(const std::string& path,
                                               const SecretText& passphrase, const Secret32& seed,
                                               const KdfParams& kdf);

Result<std::string, std::string> read_wallet_address(const std::string& path);

class UnlockedWallet {
 public:
  static Result<UnlockedWallet, std::string> open(const std::string& path,
                                                  const SecretText& passphrase);

  const std::string& address() const { return file_.address; }
  const std::string& path() const { return path_; }
  WalletSecrets& secrets() { return secrets_; }
  const WalletSecrets& secrets() const { return secrets_; }
  Result<SigningKey, std::string> signing_key() const {
    return SigningKey::from_seed(secrets_.seed);
  }

  Result<void, std::string> save();

 private:
  UnlockedWallet(std::string path, WalletFile file, BoxKey key, WalletSecrets secrets)
      : path_(std::move(path)),
        file_(std::move(file)),
        key_(std::move(key)),
        secrets_(std::move(secrets)) {}
  std::string path_;
  WalletFile file_;
  BoxKey key_;
  WalletSecrets secrets_;
};

}  // namespace rilo::wallet
