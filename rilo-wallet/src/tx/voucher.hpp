// Payment-channel hash chains from the sender's side. The secret is chain element 0; element
// i + 1 = keccak_256(element i); the channel commits to element max_steps as its root. A voucher
// for k steps (1 <= k <= max_steps) is element max_steps - k: hashing it k times gives the root,
// which is what closing the channel checks. Handing out a voucher for more steps reveals every
// voucher for fewer, so vouchers only ever grow.
// MAX_CHANNEL_STEPS bounds the chain the wallet makes (each voucher costs up to that many
// hashes, and so does the node's check when the channel is closed).
#pragma once

#include <cstdint>
#include <string>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "store/secret.hpp"

namespace rilo::wallet {

inline constexpr std::uint32_t MAX_CHANNEL_STEPS = 1'000'000;

Hash32 chain_root(const Secret32& secret, std::uint32_t max_steps);
Result<Hash32, std::string> voucher_for(const Secret32& secret, std::uint32_t max_steps,
                                        std::uint32_t steps);

}  // namespace rilo::wallet
