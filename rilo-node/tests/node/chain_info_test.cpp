/*
 * Checks the chain summary that build_chain_info makes from a chain state, a mempool count, the
 * peer set, a miner address and a mining flag. The first test fixes the whole sorted JSON text of
 * an empty chain, and the second fills the state by hand and looks at single fields.
 */
#include <gtest/gtest.h>

#include "node/node.hpp"

namespace rilo::node {
namespace {

namespace json = wire::json;

state::ChannelState channel_with(state::ChannelStatus status) {
  state::ChannelState c;
  c.status = status;
  return c;
}

TEST(ChainInfo, FreshNodeWithoutGenesisWrittenSorted) {
  state::ChainState s(7);
  std::set<std::string> peers;
  // The miner address is passed through as given, so even text that is no address appears
  // unchanged in the output.
  auto info = build_chain_info({s, 0, peers, "not-an-address", false});
  EXPECT_EQ(json::to_sorted(info),
            "{\"accountCount\":0,\"blockRewardPulse\":\"8000000000000\",\"chainId\":7,"
            "\"closedChannelCount\":0,\"difficulty\":16,\"hasGenesis\":false,\"height\":0,"
            "\"isMining\":false,\"mempoolCount\":0,\"minerAddress\":\"not-an-address\","
            "\"openChannelCount\":0,\"peerCount\":0,\"peers\":[],\"protocol\":\"Rilo (RILO)\","
            "\"specVersion\":\"1.3\",\"tipHash\":\"" +
                std::string(64, '0') +
                "\",\"totalBurnedPulse\":\"0\",\"totalMintedPulse\":\"0\",\"totalWork\":\"0\"}");
  // A field added to the summary must be added to the text above and to this count.
  EXPECT_EQ(info.as_object().size(), 19u);
}

TEST(ChainInfo, CountsChannelsByStatusAndListsPeersInByteOrder) {
  state::ChainState s(1);
  s.height = 6'307'200;  // reward of the current height, after the first halving
  s.tip_hash = std::string(64, 'a');
  // 2^100 does not fit in 64 bits, so the decimal text below comes out right only if the full
  // 128-bit value is formatted.
  s.total_burned_pulse = static_cast<u128>(1) << 100;
  s.accounts["x"] = {};
  s.accounts["y"] = {};
  s.channels["1"] = channel_with(state::ChannelStatus::Open);
  s.channels["2"] = channel_with(state::ChannelStatus::Open);
  s.channels["3"] = channel_with(state::ChannelStatus::Closed);
  s.channels["4"] = channel_with(state::ChannelStatus::Refunded);
  std::set<std::string> peers{"b:1", "[::1]:5", "127.0.0.1:9"};
  auto info = build_chain_info({s, 4, peers, "m", true});

  auto text = [&](const char* name) { return json::to_compact(*info.find(name)); };
  EXPECT_EQ(text("hasGenesis"), "true");
  EXPECT_EQ(text("blockRewardPulse"), "\"4000000000000\"");
  EXPECT_EQ(text("totalBurnedPulse"), "\"1267650600228229401496703205376\"");
  EXPECT_EQ(text("accountCount"), "2");
  EXPECT_EQ(text("openChannelCount"), "2");
  // The refunded channel counts as neither open nor closed: four channels give 2 and 1.
  EXPECT_EQ(text("closedChannelCount"), "1");
  EXPECT_EQ(text("mempoolCount"), "4");
  EXPECT_EQ(text("peerCount"), "3");
  // Byte order puts '1' (0x31) before '[' (0x5b) before 'b' (0x62).
  EXPECT_EQ(text("peers"), "[\"127.0.0.1:9\",\"[::1]:5\",\"b:1\"]");
  EXPECT_EQ(text("isMining"), "true");
}

}  // namespace
}  // namespace rilo::node
