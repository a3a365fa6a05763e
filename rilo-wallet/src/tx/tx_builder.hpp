// Signed transactions of the four kinds, built from parsed values and signed with the wallet's
// key through rilo_core (the signing preimage is rilo_core's signing_preimage of the very
// transaction that is sent, so what is signed is what the node verifies). Amounts are written
// as plain decimal text, hex fields in lower case without prefix.
// Failures (an address that does not decode, a signing fault) are texts.
#pragma once

#include <cstdint>
#include <string>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/transaction.hpp"
#include "store/signing_key.hpp"

namespace rilo::wallet {

struct TxHeader {
  std::uint64_t chain_id = 0;
  std::uint64_t nonce = 0;
  u128 fee_pulse = 0;
};

struct OpenChannelTerms {
  std::string recipient;
  u128 deposit_pulse = 0;
  Hash32 root{};
  std::uint32_t max_steps = 0;
  u128 unit_price_pulse = 0;
  std::uint64_t expires_at = 0;
};

Result<wire::SignedTransaction, std::string> build_transfer(const SigningKey& key,
                                                            const TxHeader& header,
                                                            const std::string& recipient,
                                                            u128 amount_pulse);
Result<wire::SignedTransaction, std::string> build_open_channel(const SigningKey& key,
                                                                const TxHeader& header,
                                                                const OpenChannelTerms& terms);
Result<wire::SignedTransaction, std::string> build_close_channel(const SigningKey& key,
                                                                 const TxHeader& header,
                                                                 const Hash32& channel_id,
                                                                 const Hash32& preimage,
                                                                 std::uint32_t steps);
Result<wire::SignedTransaction, std::string> build_refund_channel(const SigningKey& key,
                                                                  const TxHeader& header,
                                                                  const Hash32& channel_id);

}  // namespace rilo::wallet
