// Block application: ChainState::apply_block(block) validates a block against the state
// and, when every check passes, moves the state past it; on any refusal the state is
// unchanged. Checks and steps, in order (the first failure ends the call):
//   header height == expected_height          "expected height {e}, got {h}"
//   header chain_id == state's                "wrong block chain_id"
//   header prev_hash == tip_hash              "prev_hash mismatch"
//   header difficulty == expected difficulty  "difficulty mismatch: expected {e}, got {h}"
//     (GENESIS_DIFFICULTY before genesis, else the state's difficulty)
//   work hash meets it                        "PoW target not met"
//   block.pow_hash and block.hash equal the recomputed hex texts   "block hash mismatch"
//   miner_address decodes                     "invalid miner rilo1 address"
//   every transaction applies, in order, at expected_height and the header timestamp
//     (the first transaction error is returned as is)
//   reward_pulse == decimal text of block_reward(expected_height)   "reward_pulse mismatch"
//   burned_pulse == decimal text of the burned sum                  "burned_pulse mismatch"
//   miner credited with reward + miner fees; total_minted_pulse += reward
//   state_root == compute_state_root()        "state_root mismatch"
//   then height, tip_hash = block.hash, recent_timestamps (not for genesis, last
//   TIMESTAMP_WINDOW kept), difficulty = next_difficulty, cumulative_work += difficulty.
// All header failures are StateError BlockValidation with the texts above. tx_root and
// the timestamp against the clock are not examined (a node checks them with
// block_checks.hpp). Sums and credits saturate. `chains` verifies the hash chains of channel
// closes (hash_chain_verifier.hpp); it changes the cost, never the answer.
//
// The block is applied in place under a StateJournal, so its cost is that of its
// transactions plus one state-root pass, not a copy of the ledger.
#pragma once

#include "rilo/state/apply_tx.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/reward.hpp"
#include "rilo/state/roots.hpp"
