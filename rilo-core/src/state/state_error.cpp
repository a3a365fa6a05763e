/*
 * Builds errors of the state code and turns them into text. Each factory here sets the kind
 * through of and then just the fields which that kind's message reads, so display looks at a field
 * only under a kind that uses it. Amounts are 128 bits wide and go through format_u128, as
 * std::to_string has no standard overload for them.
 */
#include "rilo/state/state_error.hpp"

#include "rilo/wire/decimal.hpp"

namespace rilo::state {

StateError StateError::wrong_chain_id(std::uint64_t expected, std::uint64_t got) {
  StateError e = of(Kind::WrongChainId);
  e.expected = expected;
  e.got = got;
  return e;
}

StateError StateError::fee_below_base(u128 fee) {
  StateError e = of(Kind::FeeBelowBase);
  e.fee = fee;
  return e;
}

StateError StateError::invalid_nonce(std::uint64_t expected, std::uint64_t got) {
  StateError e = of(Kind::InvalidNonce);
  e.expected = expected;
  e.got = got;
  return e;
}

StateError StateError::insufficient_balance(u128 have, u128 need) {
  StateError e = of(Kind::InsufficientBalance);
  e.have = have;
  e.need = need;
  return e;
}

std::string StateError::display() const {
  using wire::format_u128;
  switch (kind) {
    case Kind::Wire:
      return "wire error: " + wire.display();
    case Kind::WrongChainId:
      return "wrong chain_id: expected " + std::to_string(expected) + ", got " +
             std::to_string(got);
    case Kind::FeeBelowBase:
      return "fee " + format_u128(fee) + " below BASE_TX_FEE_PULSE";
    case Kind::InvalidSigner:
      return "invalid public key or signer address mismatch";
    case Kind::InvalidSignature:
      return "invalid ML-DSA-65 signature";
    case Kind::InvalidNonce:
      return "invalid nonce: expected " + std::to_string(expected) + ", got " + std::to_string(got);
    case Kind::InsufficientBalance:
      return "insufficient balance: have " + format_u128(have) + ", need " + format_u128(need);
    case Kind::InvalidTx:
      // message supplies the detail for this kind, for ChannelNotFound and for BlockValidation.
      return "invalid transaction parameters: " + message;
    case Kind::ChannelNotFound:
      return "channel not found: " + message;
    case Kind::ChannelNotOpen:
      return "channel is not OPEN";
    case Kind::HashchainFailed:
      return "hashchain verification failed";
    case Kind::BlockValidation:
      return "block validation error: " + message;
  }
  // The switch has no default, so a compiler with switch warnings on can point out a new Kind that
  // lacks a text; a kind without a case gives an empty string.
  return {};
}

}  // namespace rilo::state
