// ChainState::genesis_block(chain_id, miner_address, timestamp): the first block of a
// chain, the same for the same arguments. Its state root is that of a fresh state with
// one account (the miner, REWARD_INITIAL_PULSE) and that minted total; its tx_root is
// hex SHA3-256 of GENESIS_EMPTY_TXS_TAG (not the empty-list root); difficulty
// GENESIS_DIFFICULTY; reward_pulse "8000000000000", burned_pulse "0"; prev_hash 64 "0";
// the nonce is the first from 0 whose work hash meets the difficulty. It changes no
// state and does not check the address (apply_block refuses an invalid one).
#pragma once

#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/roots.hpp"
