#include "rilo/state/chain_state.hpp"

namespace rilo::state {

u128 ChainState::get_balance(std::string_view address) const {
  const auto it = accounts.find(address);
  return it == accounts.end() ? 0 : it->second.balance_pulse;
}

std::uint64_t ChainState::get_nonce(std::string_view address) const {
  const auto it = accounts.find(address);
  return it == accounts.end() ? 0 : it->second.nonce;
}

}  // namespace rilo::state
