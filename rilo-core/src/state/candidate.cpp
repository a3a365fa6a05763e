#include "rilo/state/candidate.hpp"

#include "block_seal.hpp"
#include "rilo/common/result.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/reward.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

Result<CandidateBlock, StateError> ChainState::build_candidate_block(
    std::string_view miner_address, std::vector<wire::SignedTransaction> txs,
    std::uint64_t timestamp, const SignatureVerifier* verifier) const {
  // The returned state is a value of its own, so one copy per candidate; each offered
  // transaction is then tried in place (apply_tx changes nothing when it refuses).
  CandidateBlock out{{}, *this};
  ChainState& work = out.state;
  const std::uint64_t h = expected_height();
  const u128 reward = block_reward(h);
  std::vector<wire::SignedTransaction> included;
  u128 burned = 0;
  u128 miner_fees = 0;
  StateJournal journal(work);
  for (wire::SignedTransaction& tx : txs) {
    auto fees = journal.apply_tx(tx, h, timestamp, verifier);
    if (!fees.ok()) continue;
    burned = saturating_add(burned, fees->burned_pulse);
    miner_fees = saturating_add(miner_fees, fees->miner_fee_pulse);
    included.push_back(std::move(tx));
  }
  journal.credit(miner_address, saturating_add(miner_fees, reward));
  journal.commit();
  work.total_minted_pulse = saturating_add(work.total_minted_pulse, reward);
  RILO_ASSIGN_OR_RETURN(std::string tx_root, compute_tx_root(included));

  BlockHeader header;
  header.height = h;
  header.chain_id = chain_id;
  header.prev_hash = tip_hash;
  header.tx_root = std::move(tx_root);
  header.state_root = work.compute_state_root();
  header.timestamp = timestamp;
  header.difficulty = h == 0 ? GENESIS_DIFFICULTY : difficulty;
  header.nonce = 0;
  header.miner_address = std::string(miner_address);
  header.reward_pulse = wire::format_u128(reward);
  header.burned_pulse = wire::format_u128(burned);
  out.block = detail::sealed_block(std::move(header), std::move(included));
  return out;
}

}  // namespace rilo::state
