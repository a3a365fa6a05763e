// Values the protocol fixes for its networks.
#pragma once

#include <cstdint>

namespace rilo::state {

// Chain id of the main network (the faucet never pays there).
inline constexpr std::uint64_t MAINNET_CHAIN_ID = 71400;

// Header timestamp of a genesis block a node creates: 2025-12-13 00:00:00 UTC.
inline constexpr std::uint64_t GENESIS_TIMESTAMP = 1765584000;

}  // namespace rilo::state
