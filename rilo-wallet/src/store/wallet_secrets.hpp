// The secret part of a wallet, kept only encrypted on disk: the 32-byte key seed and, for every
// channel this wallet opened, the hash-chain secret with what is needed to make vouchers.
//
// Its plaintext is a small line format, written and read in place inside wiping buffers (no
// copies of the secrets are left in freed memory):
//   rilo-wallet-secrets 1
//   seed <64 hex>
//   channel <id 64 hex> <secret 64 hex> <recipient> <max_steps> <unit price pulse>
//           <deposit pulse> <expires_at> <highest steps paid>          (one line per channel)
// decode_secrets refuses anything else with a text saying the wallet is damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "store/secret.hpp"

namespace rilo::wallet {

struct ChannelSecretRecord {
  std::string channel_id;  // 64 lowercase hex digits
  Secret32 secret;         // chain element 0; the root is keccak^max_steps(secret)
  std::string recipient;
  std::uint32_t max_steps = 0;
  u128 unit_price_pulse = 0;
  u128 deposit_pulse = 0;
  std::uint64_t expires_at = 0;
  std::uint32_t paid_steps = 0;  // highest voucher handed out so far
};

struct WalletSecrets {
  Secret32 seed;
  std::vector<ChannelSecretRecord> channels;

  ChannelSecretRecord* find_channel(const std::string& channel_id);
};

SecretText encode_secrets(const WalletSecrets& secrets);
Result<WalletSecrets, std::string> decode_secrets(const SecretText& text);

// 64 hex digits of a secret, written into a wiping buffer.
void append_secret_hex(std::string& out, const Secret32& secret);

}  // namespace rilo::wallet
