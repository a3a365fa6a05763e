/*
 * Submits signed transfers and faucet requests to a test node, then compares the JSON answers with
 * the node's pending transactions. Both methods end in the same pending set, where nonces must
 * follow on from each other, so the order of calls within a test matters. Refusals are compared by
 * their exact text.
 */
#include "rpc/tx_methods.hpp"

#include <gtest/gtest.h>

#include "../support/rpc_test_node.hpp"
#include "rilo/state/network.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::rpc {
namespace {

using namespace testing;

TEST(TxMethods, SubmitQueuesTheTransactionWithOrWithoutTheTxMember) {
  RpcTestNode node;
  // Both come from one sender with nonces 0 and 1, so the second is accepted only because the
  // first is already pending.
  const auto first = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  const auto second = signed_transfer(test_key(0), 1, test_key(1).address, ONE_RILO);
  const std::string first_json = wire::json::to_compact(wire::to_json_value(first));
  EXPECT_EQ(node.answer("rilo_submitTx", R"({"tx":)" + first_json + "}"),
            R"({"status":"MEMPOOL_QUEUED","txHash":)" + json_text(hash_of(first)) + "}");
  EXPECT_EQ(node.answer("rilo_submitTx", wire::json::to_compact(wire::to_json_value(second))),
            R"({"status":"MEMPOOL_QUEUED","txHash":)" + json_text(hash_of(second)) + "}");
  EXPECT_EQ(node.pending().size(), 2u);
  // The same transaction again is answered with its hash and not queued twice.
  EXPECT_TRUE(node.call("rilo_submitTx", first_json).ok());
  EXPECT_EQ(node.pending().size(), 2u);
}

TEST(TxMethods, SubmitRefusalsAreTheAdmissionTexts) {
  RpcTestNode node;
  // The sender has sent nothing yet, so nonce 0 is due and 5 leaves a gap.
  const auto skipped = signed_transfer(test_key(0), 5, test_key(1).address, ONE_RILO);
  EXPECT_EQ(node.failure("rilo_submitTx", wire::json::to_compact(wire::to_json_value(skipped))),
            "invalid nonce: expected 0, got 5");
  EXPECT_FALSE(node.failure("rilo_submitTx", R"({"tx":{}})").empty());
  EXPECT_TRUE(node.pending().empty());
}

TEST(TxMethods, FaucetPaysFromTheNodeKeyWithTheNextNonce) {
  RpcTestNode node;
  const std::string payer = node->node_key().address;
  const std::string to = test_key(2).address;
  const std::string params = R"({"address":)" + json_text(to) + R"(,"amountPulse":"1000"})";
  // The answer is parsed and checked member by member, so the order of its members does not
  // matter.
  auto first = wire::json::parse(node.answer("rilo_faucet", params)).value();
  EXPECT_EQ(wire::json::to_compact(*first.find("from")), json_text(payer));
  EXPECT_EQ(wire::json::to_compact(*first.find("to")), json_text(to));
  EXPECT_EQ(wire::json::to_compact(*first.find("amountPulse")), "\"1000\"");
  EXPECT_EQ(wire::json::to_compact(*first.find("status")), "\"MEMPOOL_QUEUED\"");
  // The same request again is a second payment and not a duplicate, because it gets the next nonce
  // and therefore another hash.
  ASSERT_TRUE(node.call("rilo_faucet", params).ok());
  const auto pending = node.pending();
  // Fatal on failure, since the lines below index both entries.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].nonce, 0u);
  EXPECT_EQ(pending[1].nonce, 1u);  // counts the pending payment
  EXPECT_EQ(wire::json::to_compact(*first.find("txHash")), json_text(hash_of(pending[0])));
}

TEST(TxMethods, FaucetRefusals) {
  RpcTestNode node;
  EXPECT_EQ(node.failure("rilo_faucet", "{}"), "missing 'address'");
  // The address "x" is no real one, but the amount is judged first, so these cases reach the range
  // check.
  EXPECT_EQ(node.failure("rilo_faucet", R"({"address":"x","amountPulse":"0"})"),
            "faucet amount must be between 1 pulse and 50 RILO");
  // One pulse above the upper bound: 50 RILO are 50000000000000 pulse, so one RILO is 10^12 pulse.
  EXPECT_EQ(node.failure("rilo_faucet", R"({"address":"x","amountPulse":"50000000000001"})"),
            "faucet amount must be between 1 pulse and 50 RILO");
  // The default amount (10 RILO) is more than the genesis reward.
  EXPECT_EQ(node.failure("rilo_faucet", R"({"address":"x","amountPulse":"ten"})"),
            "faucet/miner treasury empty or syncing yet (bal=8000000000000 pulse)");

  RpcTestNode mainnet(false, std::nullopt, state::MAINNET_CHAIN_ID);
  // One pulse lies within the allowed range, so the refusal here comes from the chain and not from
  // the amount.
  EXPECT_EQ(mainnet.failure("rilo_faucet", R"({"address":"x","amountPulse":"1"})"),
            "faucet is permanently disabled on Rilo Mainnet (chain_id=71400)");
}

}  // namespace
}  // namespace rilo::rpc
