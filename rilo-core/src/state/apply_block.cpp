/*
 * Applies one block to the chain state as a unit. The header is checked against the tip first;
 * then the transactions run through the journal, the miner is paid, and the resulting state root
 * is compared with the header's before the height, tip, timestamps, difficulty and work move on.
 * Refusals travel up as results: the journal's apply_block rolls back on one, and ChainState's
 * version commits its own journal on success.
 */
#include "rilo/state/apply_block.hpp"

#include <string>

#include "rilo/common/result.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/pow/difficulty.hpp"
#include "rilo/pow/target.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

namespace {

Err<StateError> refuse(std::string message) {
  return make_err(StateError::block_validation(std::move(message)));
}

// Everything that can be checked from the header and the two hash strings alone.
Result<void, StateError> check_header(const ChainState& s, const Block& block,
                                      std::uint64_t expected_height,
                                      std::uint64_t expected_difficulty) {
  const BlockHeader& h = block.header;
  if (h.height != expected_height) {
    return refuse("expected height " + std::to_string(expected_height) + ", got " +
                  std::to_string(h.height));
  }
  if (h.chain_id != s.chain_id) return refuse("wrong block chain_id");
  if (h.prev_hash != s.tip_hash) return refuse("prev_hash mismatch");
  if (h.difficulty != expected_difficulty) {
    return refuse("difficulty mismatch: expected " + std::to_string(expected_difficulty) +
                  ", got " + std::to_string(h.difficulty));
  }
  const Hash32 work_hash = h.pow_hash();
  if (!pow::hash_meets_difficulty(work_hash, expected_difficulty)) {
    return refuse("PoW target not met");
  }
  // The hash strings carried beside the header must be the ones recomputed from it, because
  // block.hash later becomes the tip that the next block's prev_hash is compared with.
  if (wire::to_hex(work_hash) != block.pow_hash || h.block_hash_hex() != block.hash) {
    return refuse("block hash mismatch");
  }
  if (!crypto::address_to_hash32(h.miner_address).ok()) {
    return refuse("invalid miner rilo1 address");
  }
  return {};
}

// Everything after the header checks; an early return leaves the rollback to the caller.
Result<void, StateError> apply_body(StateJournal& journal, const Block& block,
                                    std::uint64_t expected, std::uint64_t expected_difficulty,
                                    const SignatureVerifier* verifier,
                                    const HashChainVerifier* chains) {
  const BlockHeader& h = block.header;
  ChainState& s = journal.scalars();
  u128 burned = 0;
  u128 miner_fees = 0;
  for (const wire::SignedTransaction& tx : block.txs) {
    RILO_ASSIGN_OR_RETURN(const AppliedTxFees fees,
                          journal.apply_tx(tx, expected, h.timestamp, verifier, chains));
    burned = saturating_add(burned, fees.burned_pulse);
    miner_fees = saturating_add(miner_fees, fees.miner_fee_pulse);
  }
  const u128 reward = block_reward(expected);
  if (h.reward_pulse != wire::format_u128(reward)) return refuse("reward_pulse mismatch");
  // Compared as text, so the header must hold exactly the digits format_u128 gives.
  if (h.burned_pulse != wire::format_u128(burned)) return refuse("burned_pulse mismatch");
  // Paid after the last transaction, so no transaction of this block can spend its own reward or
  // fees.
  journal.credit(h.miner_address, saturating_add(reward, miner_fees));
  s.total_minted_pulse = saturating_add(s.total_minted_pulse, reward);
  // The root is taken with the miner's credit and the minted total written, but with the height,
  // tip and difficulty still those of the previous block. Moving any of these steps across this
  // line could change which blocks are accepted.
  if (s.compute_state_root() != h.state_root) return refuse("state_root mismatch");

  s.height = expected;
  s.tip_hash = block.hash;
  // The block at height 0 adds no timestamp. Erasing from the front keeps the newest
  // TIMESTAMP_WINDOW entries.
  if (expected != 0) {
    s.recent_timestamps.push_back(h.timestamp);
    if (s.recent_timestamps.size() > TIMESTAMP_WINDOW) {
      s.recent_timestamps.erase(
          s.recent_timestamps.begin(),
          s.recent_timestamps.end() - static_cast<std::ptrdiff_t>(TIMESTAMP_WINDOW));
    }
  }
  s.difficulty = pow::next_difficulty(expected_difficulty, s.recent_timestamps);
  // Adds the difficulty this block was held to, not the one just computed for its successor.
  s.cumulative_work = saturating_add(s.cumulative_work, expected_difficulty);
  return {};
}

}  // namespace

Result<void, StateError> StateJournal::apply_block(const Block& block,
                                                   const SignatureVerifier* verifier,
                                                   const HashChainVerifier* chains) {
  const std::uint64_t expected = state_.expected_height();
  const std::uint64_t expected_difficulty =
      state_.before_genesis() ? GENESIS_DIFFICULTY : state_.difficulty;
  auto applied = check_header(state_, block, expected, expected_difficulty);
  if (applied.ok())
    applied = apply_body(*this, block, expected, expected_difficulty, verifier, chains);
  // A refusal in apply_body can come after earlier transactions have already written, so their
  // effects must be undone here.
  if (!applied.ok()) rollback();
  return applied;
}

Result<void, StateError> ChainState::apply_block(const Block& block,
                                                 const SignatureVerifier* verifier,
                                                 const HashChainVerifier* chains) {
  StateJournal journal(*this);
  RILO_TRY(journal.apply_block(block, verifier, chains));
  journal.commit();
  return {};
}

}  // namespace rilo::state
