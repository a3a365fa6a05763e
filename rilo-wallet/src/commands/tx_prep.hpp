// What every transaction the wallet signs needs first: the unlocked key, the node's chain id,
// the next nonce of the account (counting its pending transactions) and, where the
// transaction spends from the balance, a check that the balance covers it (so a user sees
// "insufficient balance" in RILO before anything is signed).
//   check_address  refuses text that is not a rilo1 address, naming the role ("recipient").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/context.hpp"
#include "rilo/common/types.hpp"
#include "store/signing_key.hpp"

namespace rilo::wallet {

struct PreparedTx {
  NodeClient node;
  SigningKey key;
  std::uint64_t chain_id = 0;
  std::uint64_t nonce = 0;
};

// `spend_pulse` 0 skips the balance check (closing and refunding are paid from the channel).
Result<PreparedTx, std::string> prepare_signed_tx(Context& ctx, u128 spend_pulse);
// The same with an already unlocked wallet (commands that also change the wallet file).
Result<PreparedTx, std::string> prepare_signed_tx(Context& ctx, const UnlockedWallet& wallet,
                                                  u128 spend_pulse);
Result<void, std::string> check_address(const std::string& text, std::string_view role);

}  // namespace rilo::wallet
