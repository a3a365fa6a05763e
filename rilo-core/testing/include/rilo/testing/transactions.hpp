// Signed transactions for tests, built with the library's own signing.
#pragma once

#include <cstdint>
#include <string>

#include "rilo/common/types.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/amount.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::testing {

inline constexpr std::uint64_t TEST_CHAIN_ID = 1;  // the chain of the shared fixtures
inline constexpr u128 RILO = state::PULSE_PER_RILO;
inline constexpr u128 FEE = state::BASE_TX_FEE_PULSE;  // the smallest fee the chain accepts

// The transaction signed by `signer` (wire::sign_transaction). A payload whose preimage does not
// build is still returned, with the signer's key and an empty signature, so that tests can
// offer it to the rules that refuse it.
wire::SignedTransaction signed_tx(const crypto::KeyPair& signer, std::uint64_t chain_id,
                                  std::uint64_t nonce, wire::TxPayload payload);

// A Transfer of `amount` pulse from `from` (its address as sender) to `to`, signed by `from`.
wire::SignedTransaction signed_transfer(const crypto::KeyPair& from, std::uint64_t chain_id,
                                        std::uint64_t nonce, const std::string& to, u128 amount,
                                        u128 fee = state::BASE_TX_FEE_PULSE);

}  // namespace rilo::testing
