#include "rilo/state/candidate.hpp"

#include <cstdint>
#include <limits>

#include "block_seal.hpp"
#include "rilo/common/result.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/block_json_size.hpp"
#include "rilo/state/reward.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

namespace {

// The candidate's header apart from what its transactions decide (roots, burned sum) and the
// nonce, which stays 0 for the miner to search.
BlockHeader header_frame(const ChainState& s, std::string_view miner_address,
                         std::uint64_t timestamp, u128 reward) {
  BlockHeader h;
  h.height = s.expected_height();
  h.chain_id = s.chain_id;
  h.prev_hash = s.tip_hash;
  h.timestamp = timestamp;
  h.difficulty = h.height == 0 ? GENESIS_DIFFICULTY : s.difficulty;
  h.nonce = 0;
  h.miner_address = std::string(miner_address);
  h.reward_pulse = wire::format_u128(reward);
  return h;
}

// Compact JSON size of the block being assembled, counted with the widest nonce, so that the
// nonce the miner puts in later never takes the block past the figure.
class AssemblySize {
 public:
  explicit AssemblySize(BlockHeader frame) {
    const std::string hex64(64, '0');  // both roots and both hashes are 64 hex digits
    frame.nonce = std::numeric_limits<std::uint64_t>::max();
    frame.tx_root = hex64;
    frame.state_root = hex64;
    frame.burned_pulse.clear();  // counted by with()
    without_txs_ = block_json_size_without_txs(Block{std::move(frame), hex64, hex64, {}});
  }

  // The size once one more transaction of `tx_bytes` is in and the burned sum is `burned`.
  std::size_t with(std::size_t tx_bytes, u128 burned) const {
    return block_json_size(without_txs_ + wire::format_u128(burned).size(), txs_bytes_ + tx_bytes,
                           count_ + 1);
  }
  void add(std::size_t tx_bytes) {
    txs_bytes_ += tx_bytes;
    ++count_;
  }

 private:
  std::size_t without_txs_ = 0;  // without the burned sum's digits
  std::size_t txs_bytes_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

Result<CandidateBlock, StateError> ChainState::build_candidate_block(
    std::string_view miner_address, std::vector<wire::SignedTransaction> txs,
    std::uint64_t timestamp, const SignatureVerifier* verifier, const HashChainVerifier* chains,
    std::optional<std::size_t> max_json_bytes) const {
  // The returned state is a value of its own, so one copy per candidate; each offered
  // transaction is then tried in place under its own journal, so that one which applies but
  // does not fit can be taken back.
  CandidateBlock out{{}, *this};
  ChainState& work = out.state;
  const std::uint64_t h = expected_height();
  const u128 reward = block_reward(h);
  BlockHeader header = header_frame(*this, miner_address, timestamp, reward);
  std::optional<AssemblySize> size;
  if (max_json_bytes) size.emplace(header);
  std::vector<wire::SignedTransaction> included;
  u128 burned = 0;
  u128 miner_fees = 0;
  for (wire::SignedTransaction& tx : txs) {
    StateJournal trial(work);
    auto fees = trial.apply_tx(tx, h, timestamp, verifier, chains);
    if (!fees.ok()) continue;
    const u128 burned_with = saturating_add(burned, fees->burned_pulse);
    if (size) {
      const std::size_t tx_bytes = tx_json_size(tx);
      if (size->with(tx_bytes, burned_with) > *max_json_bytes) break;  // the trial rolls back
      size->add(tx_bytes);
    }
    trial.commit();
    burned = burned_with;
    miner_fees = saturating_add(miner_fees, fees->miner_fee_pulse);
    included.push_back(std::move(tx));
  }
  StateJournal credit(work);
  credit.credit(miner_address, saturating_add(miner_fees, reward));
  credit.commit();
  work.total_minted_pulse = saturating_add(work.total_minted_pulse, reward);
  RILO_ASSIGN_OR_RETURN(header.tx_root, compute_tx_root(included));
  header.state_root = work.compute_state_root();
  header.burned_pulse = wire::format_u128(burned);
  out.block = detail::sealed_block(std::move(header), std::move(included));
  return out;
}

}  // namespace rilo::state
