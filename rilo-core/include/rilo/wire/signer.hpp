// Who signed a transaction and whose nonce it spends, read exactly as transaction application
// reads them, so that the mempool's pending nonces and the address history agree with the
// chain rules on every key text the chain accepts.
#pragma once

#include <optional>
#include <string>

#include "rilo/wire/transaction.hpp"

namespace rilo::wire {

// The address of the key in public_key_hex: decode_hex (an optional lower-case "0x", hex pairs
// of either case), exactly 1952 bytes, derive_address_from_pubkey. nullopt where apply_tx
// refuses the key as unreadable or as an invalid signer.
std::optional<std::string> signer_address(const SignedTransaction& tx);

// The account whose nonce the transaction spends: the payload's sender for Transfer and
// OpenChannel; for CloseChannel and RefundChannel, which name no sender, the signer.
std::optional<std::string> sender_of(const SignedTransaction& tx);

}  // namespace rilo::wire
