// Transaction application: ChainState::apply_tx(tx, height, timestamp), the single
// transition rule of a signed transaction (also StateJournal::apply_tx for trials).
//
// `height` is the height of the block the transaction is applied in (recorded as a new
// channel's opened_height) and `timestamp` its header timestamp (compared with a
// channel's expires_at). On success the fee is split into AppliedTxFees: the burned
// half, already added to total_burned_pulse, and the miner's part, which the caller
// credits. On any refusal the state is exactly as before.
//
// Common checks, in order: chain id (WrongChainId); fee readable (Wire) and at least
// BASE_TX_FEE_PULSE (FeeBelowBase); public key and signature hex (Wire InvalidHex); key
// of 1952 bytes with a derivable address (InvalidSigner); signing preimage (Wire);
// signature (InvalidSignature, verified once). Then one branch per payload kind:
//   Transfer       signed by sender; amount > 0; nonce; fee + amount fits; balance
//   OpenChannel    signed by sender; sender != recipient; non-zero economics; capacity
//                  fits and deposit >= max_steps * unit_price; new channel id; nonce;
//                  fee + deposit fits; balance
//   CloseChannel   channel exists and is OPEN; signed by its recipient; 1 <= steps <=
//                  max_steps; nonce; Keccak hash chain; settlement + balance covers fee;
//                  the unsettled rest goes back to the sender
//   RefundChannel  channel exists and is OPEN; signed by its sender; timestamp >=
//                  expires_at; nonce; deposit + balance covers fee
// The signer's own nonce is the one compared and advanced. The hash chain of a close is
// verified through the optional HashChainVerifier (hash_chain_verifier.hpp); precheck_close
// (close_precheck.hpp) gives the answer of everything but the chain without hashing it.
#pragma once

#include "rilo/common/types.hpp"

namespace rilo::state {

inline constexpr u128 BASE_TX_FEE_PULSE = 100'000'000;  // 0.0001 RILO
inline constexpr u128 FEE_BURN_BPS = 5000;              // of 10000

struct AppliedTxFees {
  u128 burned_pulse = 0;
  u128 miner_fee_pulse = 0;
  bool operator==(const AppliedTxFees&) const = default;
};

// burned = min(fee * FEE_BURN_BPS, 2^128 - 1) / 10000; the miner gets the rest.
constexpr AppliedTxFees split_fee(u128 fee) {
  const u128 scaled = fee > U128_MAX / FEE_BURN_BPS ? U128_MAX : fee * FEE_BURN_BPS;
  const u128 burned = scaled / 10000;
  return {burned, fee - burned};
}

}  // namespace rilo::state
