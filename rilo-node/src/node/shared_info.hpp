// The node snapshot reported by chain_info: a JSON object of 19 members built from the
// committed chain state, the mempool size, the connected peers and the miner settings.
// Amounts and work are decimal strings; "blockRewardPulse" is the reward at the current
// height. Members are added in no particular order: callers write the object sorted.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "rilo/state/chain_state.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::node {

inline constexpr std::string_view PROTOCOL_NAME = "Rilo (RILO)";
inline constexpr std::string_view SPEC_VERSION = "1.3";

struct NodeSnapshotInputs {
  const state::ChainState& state;
  std::size_t mempool_count;
  const std::set<std::string>& peers;
  std::string_view miner_address;
  bool mining;
};

wire::json::Value build_chain_info(const NodeSnapshotInputs& in);

}  // namespace rilo::node
