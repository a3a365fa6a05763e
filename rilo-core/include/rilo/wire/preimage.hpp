// Signing preimages, transaction hashes, fees and payment-channel ids.
//
// A transaction is signed and identified through a byte string built from its parsed fields,
// never from its JSON text. Integers are unsigned big-endian (u128 as 16 bytes); addresses enter
// as their 32 bytes (address_to_hash32), 32-byte hex fields as their decoded bytes.
//   head (22 bytes): "RILO1" ‖ chain_id u64 ‖ kind byte ‖ nonce u64
//   Transfer      (118): head ‖ sender 32 ‖ recipient 32 ‖ amount u128 ‖ fee u128
//   OpenChannel   (178): head ‖ sender 32 ‖ recipient 32 ‖ deposit u128 ‖ root 32 ‖
//                        max_steps u32 ‖ unit_price u128 ‖ expires_at u64 ‖ fee u128
//   CloseChannel  (106): head ‖ channel id 32 ‖ final preimage 32 ‖ steps u32 ‖ fee u128
//   RefundChannel  (70): head ‖ channel id 32 ‖ fee u128
//   channel-id input (119): "RILO_CH" ‖ chain id u64 ‖ sender 32 ‖ recipient 32 ‖ nonce u64 ‖ root
//   32
//
// signing_preimage reads the text fields in a fixed order and the first failure is reported:
//   Transfer:      amount, fee, then sender, recipient (in encode_transfer_binary)
//   OpenChannel:   deposit, unit price, fee, root, then sender, recipient
//   CloseChannel:  channel id, final preimage, fee
//   RefundChannel: channel id, fee
// Amounts fail with WireError::InvalidDecimal (the decimal reader's message), 32-byte hex with
// WireError::InvalidHex, addresses with WireError::Crypto carrying InvalidAddress.
// tx_hash = SHA3-256 of the preimage; the key and the signature are in no preimage.
// fee_pulse reads only the fee field, so a transaction with other bad fields still has a fee.
// derive_channel_id is SHA3-256 of the channel-id input (sender decoded first).
//
// Contract: pure; each preimage is built in one buffer of its exact size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/transaction.hpp"
#include "rilo/wire/wire_error.hpp"

namespace rilo::wire {

inline constexpr std::string_view TX_DOMAIN_TAG = "RILO1";
inline constexpr std::string_view CHANNEL_ID_DOMAIN_TAG = "RILO_CH";

inline constexpr std::size_t TRANSFER_PREIMAGE_LEN = 118;
inline constexpr std::size_t OPEN_CHANNEL_PREIMAGE_LEN = 178;
inline constexpr std::size_t CLOSE_CHANNEL_PREIMAGE_LEN = 106;
inline constexpr std::size_t REFUND_CHANNEL_PREIMAGE_LEN = 70;

// An amount field: the decimal reading rule, failures as WireError::InvalidDecimal.
Result<u128, WireError> read_amount_pulse(std::string_view text);

Result<Bytes, WireError> encode_transfer_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                                std::string_view sender, std::string_view recipient,
                                                u128 amount_pulse, u128 fee_pulse);

Result<Bytes, WireError> encode_open_channel_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                                    std::string_view sender,
                                                    std::string_view recipient, u128 deposit_pulse,
                                                    const Hash32& root_hash,
                                                    std::uint32_t max_steps, u128 unit_price_pulse,
                                                    std::uint64_t expires_at, u128 fee_pulse);

Bytes encode_close_channel_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                  const Hash32& channel_id, const Hash32& final_preimage,
                                  std::uint32_t steps, u128 fee_pulse);

Bytes encode_refund_channel_binary(std::uint64_t chain_id, std::uint64_t nonce,
                                   const Hash32& channel_id, u128 fee_pulse);

Result<Bytes, WireError> signing_preimage(const SignedTransaction& tx);
Result<Hash32, WireError> tx_hash(const SignedTransaction& tx);
// Lowercase hex of tx_hash: how transactions are named in the mempool, blocks and RPC.
Result<std::string, WireError> tx_hash_hex(const SignedTransaction& tx);
Result<u128, WireError> fee_pulse(const SignedTransaction& tx);

Result<Hash32, WireError> derive_channel_id(std::uint64_t chain_id, std::string_view sender,
                                            std::string_view recipient, std::uint64_t nonce,
                                            const Hash32& root_hash);

}  // namespace rilo::wire
