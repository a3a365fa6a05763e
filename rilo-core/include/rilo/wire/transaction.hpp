// SignedTransaction and TxPayload: what users sign and submit, peers gossip, the mempool holds
// and blocks carry.
//
// The envelope carries the chain id, the signer's nonce, the payload and the signer's public key
// and signature as hex text. The payload is one of four kinds (numbered 1 to 4 in this order,
// the kind byte of the signing preimage): Transfer, OpenChannel, CloseChannel, RefundChannel.
// Amounts (the *_pulse fields) and hex fields stay text exactly as received; they are read only
// when the preimage is built (preimage.hpp) or the transaction applied, so a transaction with
// unparsable fields still reads, writes and compares.
//
// Contract: plain values; copies are deep; equality compares every field as stored.
// The JSON form is in transaction_json.hpp; identity (tx_hash) in preimage.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace rilo::wire {

struct Transfer {
  std::string sender;
  std::string recipient;
  std::string amount_pulse;
  std::string fee_pulse;
  bool operator==(const Transfer&) const = default;
};

struct OpenChannel {
  std::string sender;
  std::string recipient;
  std::string deposit_pulse;
  std::string root_hash_hex;
  std::uint32_t max_steps = 0;
  std::string unit_price_pulse;
  std::uint64_t expires_at = 0;
  std::string fee_pulse;
  bool operator==(const OpenChannel&) const = default;
};

struct CloseChannel {
  std::string channel_id_hex;
  std::string final_preimage_hex;
  std::uint32_t steps = 0;
  std::string fee_pulse;
  bool operator==(const CloseChannel&) const = default;
};

struct RefundChannel {
  std::string channel_id_hex;
  std::string fee_pulse;
  bool operator==(const RefundChannel&) const = default;
};

// The alternatives are in kind order: kind byte = index + 1.
using TxPayload = std::variant<Transfer, OpenChannel, CloseChannel, RefundChannel>;

struct SignedTransaction {
  std::uint64_t chain_id = 0;
  std::uint64_t nonce = 0;
  TxPayload payload;
  std::string public_key_hex;
  std::string signature_hex;
  bool operator==(const SignedTransaction&) const = default;
};

// "Transfer", "OpenChannel", "CloseChannel" or "RefundChannel": the payload's JSON "type"
// (defined with the JSON field tables, so the two cannot drift apart).
std::string_view payload_type_name(const TxPayload& payload);

// The fee_pulse text of whichever kind the payload is.
const std::string& payload_fee_text(const TxPayload& payload);

}  // namespace rilo::wire
