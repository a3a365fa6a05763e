#include "node/shared_info.hpp"

#include "rilo/state/reward.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::node {

namespace json = wire::json;

namespace {

struct ChannelCounts {
  std::uint64_t open = 0;
  std::uint64_t closed = 0;
};

ChannelCounts count_channels(const state::ChainState& s) {
  ChannelCounts counts;
  for (const auto& [id, channel] : s.channels) {
    if (channel.status == state::ChannelStatus::Open) ++counts.open;
    if (channel.status == state::ChannelStatus::Closed) ++counts.closed;
  }
  return counts;
}

}  // namespace

json::Value build_chain_info(const NodeSnapshotInputs& in) {
  const state::ChainState& s = in.state;
  const ChannelCounts channels = count_channels(s);
  json::Value peers = json::Value::empty_array();
  for (const auto& label : in.peers) peers.push(json::Value(label));  // std::set: byte order

  json::Value info = json::Value::empty_object();
  info.add("protocol", json::Value(PROTOCOL_NAME));
  info.add("specVersion", json::Value(SPEC_VERSION));
  info.add("chainId", json::Value::from_u64(s.chain_id));
  info.add("height", json::Value::from_u64(s.height));
  info.add("hasGenesis", json::Value(s.tip_hash != state::EMPTY_TIP_HASH));
  info.add("tipHash", json::Value(s.tip_hash));
  info.add("difficulty", json::Value::from_u64(s.difficulty));
  info.add("blockRewardPulse", json::Value(wire::format_u128(state::block_reward(s.height))));
  info.add("totalMintedPulse", json::Value(wire::format_u128(s.total_minted_pulse)));
  info.add("totalBurnedPulse", json::Value(wire::format_u128(s.total_burned_pulse)));
  info.add("totalWork", json::Value(wire::format_u128(s.cumulative_work)));
  info.add("accountCount", json::Value::from_u64(s.accounts.size()));
  info.add("openChannelCount", json::Value::from_u64(channels.open));
  info.add("closedChannelCount", json::Value::from_u64(channels.closed));
  info.add("mempoolCount", json::Value::from_u64(in.mempool_count));
  info.add("peerCount", json::Value::from_u64(in.peers.size()));
  info.add("peers", std::move(peers));
  info.add("minerAddress", json::Value(in.miner_address));
  info.add("isMining", json::Value(in.mining));
  return info;
}

}  // namespace rilo::node
