/*
 * Builds the first block of a chain, which credits the miner address with the initial reward. The
 * state after the block is assembled first because its root goes into the header; the nonce search
 * then runs over bytes taken from that header, and sealing comes last.
 */
#include "rilo/state/genesis.hpp"

#include <limits>

#include "block_seal.hpp"
#include "rilo/pow/nonce_search.hpp"
#include "rilo/state/reward.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::state {

Block ChainState::genesis_block(std::uint64_t chain_id, std::string_view miner_address,
                                std::uint64_t timestamp) {
  ChainState after(chain_id);
  after.accounts.emplace(std::string(miner_address), AccountState{REWARD_INITIAL_PULSE, 0});
  after.total_minted_pulse = REWARD_INITIAL_PULSE;

  BlockHeader h;
  h.height = 0;
  h.chain_id = chain_id;
  h.prev_hash = std::string(EMPTY_TIP_HASH);
  h.tx_root = genesis_tx_root();
  h.state_root = after.compute_state_root();
  h.timestamp = timestamp;
  h.difficulty = GENESIS_DIFFICULTY;
  h.miner_address = std::string(miner_address);
  h.reward_pulse = wire::format_u128(REWARD_INITIAL_PULSE);
  h.burned_pulse = wire::format_u128(0);
  // Taken once the fields above are set, since the search works on these bytes; the nonce is
  // stored in the header only afterwards.
  const Bytes input = h.pow_input_bytes();
  // About GENESIS_DIFFICULTY evaluations are expected; the search cannot come back empty
  // in practice, and nonce 0 is kept if it ever did.
  const auto outcome =
      pow::search_nonce(input, GENESIS_DIFFICULTY, 0, std::numeric_limits<std::uint64_t>::max());
  if (outcome.found) h.nonce = outcome.found->nonce;
  return detail::sealed_block(std::move(h), {});
}

}  // namespace rilo::state
