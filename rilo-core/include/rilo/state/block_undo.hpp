// BlockUndo: what a block changed, recorded so that the block can be taken off the state again
// without replaying the chain from genesis.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/chain_state.hpp"

namespace rilo::state {

// The value an account had before the block, or none when the block created it.
struct AccountPrior {
  std::string address;
  std::optional<AccountState> prior;

  bool operator==(const AccountPrior&) const = default;
};

// Likewise for a channel.
struct ChannelPrior {
  std::string channel_id;
  std::optional<ChannelState> prior;

  bool operator==(const ChannelPrior&) const = default;
};

// The scalars of the state before the block and the prior value of every account and channel
// it wrote, each entry once, in the order of its first write.
struct BlockUndo {
  std::uint64_t height = 0;
  std::string tip_hash;
  std::uint64_t difficulty = 0;
  std::vector<std::uint64_t> recent_timestamps;
  u128 total_minted_pulse = 0;
  u128 total_burned_pulse = 0;
  u128 cumulative_work = 0;
  std::vector<AccountPrior> accounts;
  std::vector<ChannelPrior> channels;

  bool operator==(const BlockUndo&) const = default;
};

// A record holding only the scalars of `state` (no entries).
BlockUndo scalars_of(const ChainState& state);
// Puts the record's scalars back on `state`; its accounts and channels are left alone.
void restore_scalars(ChainState& state, const BlockUndo& undo);

// Takes the block off `state`, which must be the state right after it: the state before the
// block, byte for byte in its JSON form (a genesis undo gives the fresh state back).
void undo_block(ChainState& state, const BlockUndo& undo);

// The compact JSON form: members in declaration order, a prior as its record or null.
std::string to_json(const BlockUndo& undo);
// Reads that form; malformed text is refused with the reader's text ("missing field `x`", ...).
Result<BlockUndo, std::string> block_undo_from_json(std::string_view text);

}  // namespace rilo::state
