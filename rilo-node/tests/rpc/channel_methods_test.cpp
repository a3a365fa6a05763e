#include "rpc/channel_methods.hpp"

#include <gtest/gtest.h>

#include "../support/rpc_test_node.hpp"
#include "rpc/tx_methods.hpp"

namespace rilo::rpc {
namespace {

using namespace testing;

TEST(ChannelMethods, NoChannelsYet) {
  RpcTestNode node;
  EXPECT_EQ(node.failure("rilo_getChannel", "{}"), "missing 'channelId'");
  EXPECT_EQ(node.answer("rilo_getChannel", R"({"channelId":"0xabc"})"), "null");
  EXPECT_EQ(node.answer("rilo_listChannels"), R"({"channels":[]})");
}

TEST(AddressHistory, PendingFirstThenConfirmedNewestFirst) {
  RpcTestNode node;
  const std::string me = test_key(1).address;
  const auto paid = signed_transfer(test_key(0), 0, me, 1000);
  const auto again = signed_transfer(test_key(0), 1, me, 2000);
  const auto unrelated = signed_transfer(test_key(0), 2, test_key(2).address, 3000);
  node.extend({paid});
  ASSERT_TRUE(node.submit(again).ok());
  ASSERT_TRUE(node.submit(unrelated).ok());

  const std::string params = R"({"address":)" + json_text(" " + me + "\n") + "}";
  auto history = wire::json::parse(node.answer("rilo_listAddressTxs", params)).value();
  EXPECT_EQ(wire::json::to_compact(*history.find("address")), json_text(me));
  const auto& txs = history.find("txs")->as_array();
  ASSERT_EQ(txs.size(), 2u);
  auto member = [](const wire::json::Value& v, const char* name) {
    return wire::json::to_compact(*v.find(name));
  };
  EXPECT_EQ(member(txs[0], "txHash"), json_text(hash_of(again)));
  EXPECT_EQ(member(txs[0], "confirmed"), "false");
  EXPECT_EQ(member(txs[0], "blockHeight"), "null");
  EXPECT_EQ(member(txs[0], "direction"), "\"in\"");
  EXPECT_EQ(member(txs[1], "txHash"), json_text(hash_of(paid)));
  EXPECT_EQ(member(txs[1], "confirmed"), "true");
  EXPECT_EQ(member(txs[1], "blockHeight"), "1");

  auto limited = wire::json::parse(node.answer("rilo_listAddressTxs",
                                               R"({"address":)" + json_text(me) + R"(,"limit":0})"))
                     .value();
  EXPECT_EQ(limited.find("txs")->as_array().size(), 1u);  // 0 counts as 1
  EXPECT_EQ(node.failure("rilo_listAddressTxs", "{}"), "missing 'address'");
}

}  // namespace
}  // namespace rilo::rpc
