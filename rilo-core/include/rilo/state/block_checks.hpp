// Checks of a block that a node makes on top of apply_block, which examines neither the body
// against tx_root nor the timestamp against the clock or the chain. The node decides when to
// run them; they change no state and apply_block's own answers stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "rilo/common/result.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/state_error.hpp"

namespace rilo::state {

// How far a block's timestamp may run ahead of the local clock, in seconds.
inline constexpr std::uint64_t MAX_FUTURE_BLOCK_SECONDS = 120;

// The median of the state's recent_timestamps, the lower middle one for an even count; empty
// when there are none (before the first block after genesis), and then no median rule holds.
std::optional<std::uint64_t> median_recent_timestamp(const ChainState& state);

// A block timestamp refused by check_block_time.
struct BlockTimeRefusal {
  enum class Kind : std::uint8_t {
    AheadOfClock,  // temporary: the same block passes once the clock has caught up
    BelowMedian,   // final for this parent
  };
  Kind kind = Kind::AheadOfClock;
  std::uint64_t timestamp = 0;  // the block's
  std::uint64_t bound = 0;      // the local clock, or the median
  bool temporary() const { return kind == Kind::AheadOfClock; }
  // "block timestamp {t} is more than 120 s ahead of the local clock ({now})" or
  // "block timestamp {t} is below the median of recent blocks ({median})".
  std::string display() const;
  bool operator==(const BlockTimeRefusal&) const = default;
};

// Refuses a header whose timestamp is more than MAX_FUTURE_BLOCK_SECONDS after `now` (checked
// first), or below median_recent_timestamp(parent_state) when there is one. Equal passes both.
Result<void, BlockTimeRefusal> check_block_time(const BlockHeader& header,
                                                const ChainState& parent_state, std::uint64_t now);

// The timestamp a miner or a block template gives the next block: max(now, median). It passes
// check_block_time at `now`, unless the median itself is more than
// MAX_FUTURE_BLOCK_SECONDS ahead of `now` (a clock behind the chain); then nothing does.
std::uint64_t next_block_timestamp(const ChainState& parent_state, std::uint64_t now);

// Refuses a block whose transactions do not give its header's tx_root: BlockValidation "tx_root
// does not match its transactions". At height 0 without transactions the genesis tag's root
// (genesis_block) is accepted too. A transaction whose preimage cannot be built gives
// compute_tx_root's error (StateError Wire).
Result<void, StateError> check_tx_root(const Block& block);
// The same answer from the transactions' hashes worked out before (`tx_hashes[i]` must be
// wire::tx_hash of block.txs[i], every one of them computable).
Result<void, StateError> check_tx_root(const Block& block, std::span<const Hash32> tx_hashes);

}  // namespace rilo::state
