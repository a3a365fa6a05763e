/*
 * Looks up accounts by address; an absent address reads as a default AccountState and is not added
 * to the map, so the lookups have no failure case.
 */
#include "rilo/state/chain_state.hpp"

namespace rilo::state {

AccountState ChainState::account(std::string_view address) const {
  const auto it = accounts.find(address);
  return it == accounts.end() ? AccountState{} : it->second;
}

u128 ChainState::get_balance(std::string_view address) const {
  return account(address).balance_pulse;
}

std::uint64_t ChainState::get_nonce(std::string_view address) const {
  return account(address).nonce;
}

}  // namespace rilo::state
