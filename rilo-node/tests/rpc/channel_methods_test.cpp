/*
 * Checks the channel queries on a node without channels, and the address history with pending and
 * mined transactions. The history tests first mine or submit signed transactions and then read
 * them back over RPC, so a transaction's place and fields depend on whether submit or extend took
 * it last. The close test also compares the RPC answers with the node's committed channel state.
 */
#include "rpc/channel_methods.hpp"

#include <gtest/gtest.h>

#include "../support/rpc_test_node.hpp"
#include "rilo/testing/hash_chain.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"
#include "rpc/tx_methods.hpp"

namespace rilo::rpc {
namespace {

using namespace testing;

TEST(ChannelMethods, NoChannelsYet) {
  RpcTestNode node;
  // A missing id is an error, an id that matches no channel is a null result, and an empty list
  // still comes wrapped in its object.
  EXPECT_EQ(node.failure("rilo_getChannel", "{}"), "missing 'channelId'");
  EXPECT_EQ(node.answer("rilo_getChannel", R"({"channelId":"0xabc"})"), "null");
  EXPECT_EQ(node.answer("rilo_listChannels"), R"({"channels":[]})");
}

TEST(AddressHistory, PendingFirstThenConfirmedNewestFirst) {
  RpcTestNode node;
  const std::string me = test_key(1).address;
  // All three transfers come from key 0, so their nonces run 0, 1, 2. The first is mined and the
  // other two stay pending. The third pays key 2 and must not show up in the history of key 1.
  const auto paid = signed_transfer(test_key(0), 0, me, 1000);
  const auto again = signed_transfer(test_key(0), 1, me, 2000);
  const auto unrelated = signed_transfer(test_key(0), 2, test_key(2).address, 3000);
  node.extend({paid});
  ASSERT_TRUE(node.submit(again).ok());
  ASSERT_TRUE(node.submit(unrelated).ok());

  // The address is sent with a blank and a newline around it, and the answer is expected to carry
  // it trimmed.
  const std::string params = R"({"address":)" + json_text(" " + me + "\n") + "}";
  auto history = wire::json::parse(node.answer("rilo_listAddressTxs", params)).value();
  EXPECT_EQ(wire::json::to_compact(*history.find("address")), json_text(me));
  const auto& txs = history.find("txs")->as_array();
  // One pending and one confirmed entry. The assertion guards the indexing below.
  ASSERT_EQ(txs.size(), 2u);
  // Returns the member as compact JSON text, so a string comes with its quotes, as in "\"in\"",
  // and null comes as the word null.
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

// A close whose key is written with "0x" is accepted by the chain as the recipient's, so the
// pending nonce and the address history both count it as the recipient's, pending and mined.
TEST(AddressHistory, CloseWithPrefixedKeyCountsForItsSigner) {
  RpcTestNode node;
  const auto& sender = test_key(0);
  const auto& recipient = test_key(1);
  // The hash chain has 4 steps, matching the channel opened below, where four steps of a quarter
  // of ONE_RILO add up to ONE_RILO.
  const ::rilo::testing::TestHashChain chain(4);
  const auto fee = wire::format_u128(state::BASE_TX_FEE_PULSE);
  node.extend({::rilo::testing::signed_tx(
      sender, node::testing::TEST_CHAIN_ID, 0,
      wire::OpenChannel{sender.address, recipient.address, wire::format_u128(ONE_RILO),
                        chain.root_hex(), 4, wire::format_u128(ONE_RILO / 4), 4'000'000'000,
                        fee})});
  // The channel just opened is the only one on this node, so the first map entry is it.
  const std::string channel_id = node.committed().channels.begin()->first;
  auto close =
      ::rilo::testing::signed_tx(recipient, node::testing::TEST_CHAIN_ID, 0,
                                 wire::CloseChannel{channel_id, chain.preimage_hex(3), 3, fee});
  // The prefix goes on after signing, and the signature is not made again. It must also precede
  // the hash_of calls below, so that they hash the transaction as it was submitted.
  close.public_key_hex = "0x" + close.public_key_hex;
  ASSERT_TRUE(node.submit(close).ok());

  const std::string address = R"({"address":)" + json_text(recipient.address) + "}";
  auto nonce = wire::json::parse(node.answer("rilo_getNonce", address)).value();
  // The recipient has nothing mined yet, so a next nonce of 1 can only come from the pending
  // close.
  EXPECT_EQ(wire::json::to_compact(*nonce.find("nextNonce")), "\"1\"");
  // Asks for the history anew on each call, so the same check serves before and after mining. A
  // missing entry gives "absent" without JSON quotes, which cannot be mistaken for a direction.
  auto direction_of_close = [&] {
    auto history = wire::json::parse(node.answer("rilo_listAddressTxs", address)).value();
    for (const auto& entry : history.find("txs")->as_array()) {
      if (wire::json::to_compact(*entry.find("txHash")) == json_text(hash_of(close))) {
        return wire::json::to_compact(*entry.find("direction"));
      }
    }
    return std::string("absent");
  };
  EXPECT_EQ(direction_of_close(), "\"out\"");
  node.extend({close});
  // The close reveals the preimage for step 3, so three of the four steps are settled.
  EXPECT_EQ(node.committed().channels.at(channel_id).steps_settled, 3u);
  EXPECT_EQ(direction_of_close(), "\"out\"");
}

}  // namespace
}  // namespace rilo::rpc
