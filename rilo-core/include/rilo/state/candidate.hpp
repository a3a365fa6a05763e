// Candidate block assembly: state.build_candidate_block(miner_address, txs, timestamp)
// builds the next block from the offered transactions, lacking only its nonce.
//
// Each offered transaction is tried, in offered order, on top of the ones taken before
// it at expected_height and `timestamp`; one that does not apply is dropped without
// report (a transaction made valid only by a later one is dropped too). The miner is
// credited with block_reward + the miner fees, the reward is minted, and the header is
// final apart from the nonce: nonce 0, hash and pow_hash for nonce 0. Once a nonce that
// meets header.difficulty is put in and hash / pow_hash recomputed, apply_block on the
// same state accepts the block (if the miner address is valid) and produces `state`,
// apart from the fields apply_block sets after the state root (height, tip_hash,
// recent_timestamps, difficulty, cumulative_work), which `state` keeps as they were.
//
// The state it is called on is not changed. The only error is that of compute_tx_root
// (StateError Wire), which cannot happen for transactions that applied.
#pragma once

#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"

namespace rilo::state {

struct CandidateBlock {
  Block block;
  ChainState state;  // the state after the block, see above
};

}  // namespace rilo::state
