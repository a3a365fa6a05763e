#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "rilo/common/types.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/signer_check.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

// A transaction with what admission needs of it that depends on it alone, worked out once
// before the locks, so that under them only the checks against the state remain.
struct PreparedTx {
  wire::SignedTransaction tx;
  std::optional<std::string> hash_error;  // the hash's WireError text; nothing else is set then
  std::string hash_hex;
  std::optional<std::string> sender;  // wire::sender_of
  u128 fee = 0;           // an unreadable fee counts as 0 (apply_tx refuses such a tx anyway)
  std::size_t bytes = 0;  // compact JSON size (state::tx_json_size)
  std::optional<state::SignerCheck> signer;  // set when the signature was checked ahead
};

// Hash, sender, fee and size of `tx`; with `signatures` the signer checks too (through that
// verifier), without it they are left to apply_tx. Pure apart from the verifier's cache.
PreparedTx prepare_tx(wire::SignedTransaction tx, const state::SignatureVerifier* signatures);

}  // namespace rilo::node
