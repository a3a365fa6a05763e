// Blocks and small chains for tests, mined with real proof of work (cheap at the low
// difficulties of a young chain).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::testing {

// A block time later than any the fixtures use for earlier blocks.
inline constexpr std::uint64_t TEST_BLOCK_TIME = 1'800'000'000;

// Recomputes hash and pow_hash after a test changed the header; the nonce is kept.
state::Block resealed(state::Block block);

// Puts in the first nonce from 0 whose work hash meets the header's difficulty and
// recomputes both hashes.
state::Block mined(state::Block block);

// The next block on `state`, mined: what a miner paid to `miner` would produce from the offered
// transactions (those that apply, in order). Throws if the state cannot build a candidate.
state::Block next_block(const state::ChainState& state, const std::string& miner,
                        std::vector<wire::SignedTransaction> txs = {},
                        std::uint64_t timestamp = TEST_BLOCK_TIME);

// A fresh state of chain_id after its genesis block paying `miner` at `timestamp`. Throws if
// the genesis does not apply (an invalid miner address).
state::ChainState genesis_state(std::uint64_t chain_id, const std::string& miner,
                                std::uint64_t timestamp);

// n empty blocks on top of `base`, each built on the state after the previous one, all at
// `timestamp`; `base` is not changed.
std::vector<state::Block> chain_of(state::ChainState base, const std::string& miner, int n,
                                   std::uint64_t timestamp = TEST_BLOCK_TIME);

}  // namespace rilo::testing
