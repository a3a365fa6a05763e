// The wallet file as stored: one JSON object whose clear members say how to decrypt the rest.
//   {"format":"rilo-wallet","version":1,"address":"rilo1…",
//    "kdf":{"name":"argon2id13","opslimit":3,"memlimit":268435456,"salt_hex":"…"},
//    "cipher":"xchacha20poly1305-ietf","nonce_hex":"…","ciphertext_hex":"…"}
// The address is in clear so that balance and history need no passphrase; it is bound to the
// ciphertext as associated data (associated_data()), so changing it breaks decryption.
// parse_wallet_file refuses other formats, versions, algorithms and malformed members with a
// text that names the problem.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "store/secret_box.hpp"

namespace rilo::wallet {

struct WalletFile {
  std::string address;
  KdfParams kdf;
  SealedBox box;

  std::string associated_data() const;
};

std::string serialize_wallet_file(const WalletFile& file);
Result<WalletFile, std::string> parse_wallet_file(std::string_view text);

}  // namespace rilo::wallet
