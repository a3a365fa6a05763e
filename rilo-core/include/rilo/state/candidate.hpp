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
// With `max_json_bytes`, transactions are taken in offered order while the block's compact
// JSON (to_json, as the store and peers write it) stays within that many bytes, counted with
// the widest nonce so that no nonce found later breaks the bound. The first transaction that
// applies but would not fit ends the assembly: it and every later one are left out, even
// smaller ones, so the block is always a prefix of what applies in offered order. A bound
// below the empty block's own size gives a block without transactions. Without it, nothing limits
// the number of transactions. `chains` verifies the hash chains of channel closes (nullptr:
// crypto::verify_keccak_chain); neither verifier changes which transactions apply.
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
