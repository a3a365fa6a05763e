/*
 * Drives the chain query methods through a test node and compares the answers, mostly as whole
 * JSON strings, so member order and number formatting are checked along with the values. Tests
 * start from a fresh node that already has its genesis block at height 0. From there submit leaves
 * a transaction pending, while extend mines a block on the tip, with the given transactions if
 * there are some. The order of these calls matters, because the expected heights, nonces and
 * confirmation counts follow from it.
 */
#include "rpc/chain_methods.hpp"

#include <gtest/gtest.h>

#include "../support/rpc_test_node.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::rpc {
namespace {

using namespace testing;

TEST(ChainMethods, MissingParametersAreNamed) {
  RpcTestNode node;
  // The second request in the loop carries all five parameter names at once, each with an unusable
  // value, so one object serves all six methods. The fromHeight of -1 is a number, yet it still
  // counts as missing.
  const std::pair<std::string, std::string> cases[] = {
      {"rilo_getBalance", "missing 'address'"},  {"rilo_getNonce", "missing 'address'"},
      {"rilo_getBlock", "missing 'height'"},     {"rilo_getTx", "missing 'txHash'"},
      {"rilo_getBlockByHash", "missing 'hash'"}, {"rilo_listBlockHeaders", "missing 'fromHeight'"},
  };
  for (const auto& [method, text] : cases) {
    EXPECT_EQ(node.failure(method, "{}"), text) << method;
    // A parameter of the wrong type counts as absent.
    EXPECT_EQ(node.failure(method,
                           R"({"address":1,"height":"1","txHash":null,"hash":2,"fromHeight":-1})"),
              text);
  }
  // A string of the wrong shape is present, so it gets the "invalid" text and not the "missing"
  // one.
  EXPECT_EQ(node.failure("rilo_getTx", R"({"txHash":"abc"})"),
            "invalid 'txHash': expected 64 hex chars");
  // Lengths 63 and 65 sit on either side of the required 64, and the last case has the right
  // length but a letter that is no hex digit.
  for (std::string bad :
       {std::string("abc"), std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'g')}) {
    EXPECT_EQ(node.failure("rilo_getBlockByHash", R"({"hash":)" + json_text(bad) + "}"),
              "invalid 'hash': expected 64 hex chars")
        << bad;
  }
  EXPECT_EQ(node.failure("rilo_nope"), "unknown RPC method: rilo_nope");
}

TEST(ChainMethods, ChainInfoBalanceAndNonces) {
  RpcTestNode node;
  // Key 0 holds its balance from genesis on, since it is read below before a block has been mined.
  const std::string owner = test_key(0).address;
  auto info = wire::json::parse(node.answer("rilo_chainInfo")).value();
  // An exact member count, so adding or removing a member of the answer means changing this
  // number.
  EXPECT_EQ(info.as_object().size(), 19u);
  EXPECT_EQ(wire::json::to_compact(*info.find("hasGenesis")), "true");

  const std::string params = R"({"address":)" + json_text(owner) + "}";
  EXPECT_EQ(node.answer("rilo_getBalance", params),
            R"({"address":)" + json_text(owner) + R"(,"balancePulse":"8000000000000"})");
  // The transfer is only pending here, so the confirmed nonce stays 0 while the next nonce already
  // counts it and becomes 1.
  ASSERT_TRUE(node.submit(signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO)).ok());
  EXPECT_EQ(node.answer("rilo_getNonce", params),
            R"({"address":)" + json_text(owner) + R"(,"confirmedNonce":"0","nextNonce":"1"})");
  // An address the chain has no account for answers a zero balance instead of failing, even when
  // the text does not look like an address.
  EXPECT_EQ(node.answer("rilo_getBalance", R"({"address":"nobody"})"),
            R"({"address":"nobody","balancePulse":"0"})");
}

TEST(ChainMethods, BlocksByHeightAndFromTheTipDown) {
  RpcTestNode node;
  // This block has height 1, directly above genesis.
  const state::Block first = node.extend();
  EXPECT_EQ(node.answer("rilo_getBlock", R"({"height":1})"),
            wire::json::to_sorted(state::to_json_value(first)));
  // A height above the tip is a successful null result, not an error.
  EXPECT_EQ(node.answer("rilo_getBlock", R"({"height":9})"), "null");

  auto listed = wire::json::parse(node.answer("rilo_listBlocks")).value();
  const auto& blocks = listed.find("blocks")->as_array();
  // Genesis and the mined block make two. The assertion stops the test before blocks[0] is read
  // from a shorter list.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(wire::json::to_compact(*blocks[0].find("hash")), json_text(first.hash));
  auto one = wire::json::parse(node.answer("rilo_listBlocks", R"({"limit":0})")).value();
  EXPECT_EQ(one.find("blocks")->as_array().size(), 1u);  // 0 still lists the tip
}

TEST(ChainMethods, BlockByHashFindsEveryStoredBlockInAnySpelling) {
  RpcTestNode node;
  // Genesis was not mined by this test, so it is fetched from the node by height.
  const state::Block genesis = node.run(node->block_at(0)).value();
  const state::Block first = node.extend();
  for (const state::Block* block : {&genesis, &first}) {
    std::string upper = block->hash;
    // The cast to unsigned char matters because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& spelled : {block->hash, "0x" + block->hash, " " + upper + " "}) {
      EXPECT_EQ(node.answer("rilo_getBlockByHash", R"({"hash":)" + json_text(spelled) + "}"),
                wire::json::to_sorted(state::to_json_value(*block)))
          << spelled;
    }
  }
  // A block mined after the index was first read is found too.
  const state::Block second = node.extend();
  EXPECT_EQ(node.answer("rilo_getBlockByHash", R"({"hash":)" + json_text(second.hash) + "}"),
            wire::json::to_sorted(state::to_json_value(second)));
  // A well-formed hash that belongs to no block answers null, whereas a malformed one fails with
  // the "invalid" text.
  EXPECT_EQ(
      node.answer("rilo_getBlockByHash", R"({"hash":)" + json_text(std::string(64, '0')) + "}"),
      "null");
}

TEST(ChainMethods, BlockHeadersAscendWithinTheCountBounds) {
  RpcTestNode node;
  // Mining one transfer into the first block makes its txCount 1.
  const auto tx = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  const state::Block first = node.extend({tx});
  node.extend();
  // Block 2 exists as well, so the single entry shows that count cuts the list off and that
  // listing starts at fromHeight itself.
  EXPECT_EQ(node.answer("rilo_listBlockHeaders", R"({"fromHeight":1,"count":1})"),
            R"({"headers":[{"difficulty":)" + std::to_string(first.header.difficulty) +
                R"(,"hash":)" + json_text(first.hash) + R"(,"height":1,"minerAddress":)" +
                json_text(first.header.miner_address) + R"(,"timestamp":)" +
                std::to_string(first.header.timestamp) + R"(,"txCount":1}]})");
  // The chain holds heights 0, 1 and 2. A count of 0 lists nothing here, unlike a limit of 0 in
  // rilo_listBlocks, which still yields one block.
  const std::tuple<std::string, std::vector<std::uint64_t>> cases[] = {
      {R"({"fromHeight":0})", {0, 1, 2}},         // default count reaches past the tip
      {R"({"fromHeight":1,"count":5})", {1, 2}},  // heights above the tip are left out
      {R"({"fromHeight":0,"count":0})", {}},      // 0 lists none
      {R"({"fromHeight":3,"count":10})", {}},     // nothing above the tip
      {R"({"fromHeight":2,"count":"x"})", {2}},   // a mistyped count takes the default
  };
  for (const auto& [params, heights] : cases) {
    auto listed = wire::json::parse(node.answer("rilo_listBlockHeaders", params)).value();
    std::vector<std::uint64_t> got;
    for (const auto& h : listed.find("headers")->as_array()) {
      // The height is a JSON number, so its compact text is plain digits that stoull can read
      // back.
      got.push_back(std::stoull(wire::json::to_compact(*h.find("height"))));
    }
    EXPECT_EQ(got, heights) << params;
  }
}

TEST(ChainMethods, TransactionPendingThenConfirmed) {
  RpcTestNode node;
  const auto tx = signed_transfer(test_key(0), 0, test_key(1).address, ONE_RILO);
  const std::string hash = hash_of(tx);
  // The transaction is nested in the answers with its members sorted, so the expected text has to
  // be built in sorted form too.
  const std::string tx_json = wire::json::to_sorted(wire::to_json_value(tx));
  // Upper-case digits, blanks and the prefix are all accepted.
  std::string spelled = " 0x" + hash + " ";
  // Index 0 is the blank and 1 and 2 are the prefix, so the digits start at 3. Raising every
  // second character gives a mix of cases, and the last one touched, index 67, is the trailing
  // blank, which toupper leaves as it is.
  for (std::size_t i = 3; i < spelled.size(); i += 2)
    spelled[i] = static_cast<char>(std::toupper(spelled[i]));
  const std::string params = R"({"txHash":)" + json_text(spelled) + "}";

  // The answer repeats the hash in its plain form, without blanks, prefix or upper case, even when
  // nothing was found.
  EXPECT_EQ(node.answer("rilo_getTx", params),
            R"({"found":false,"txHash":)" + json_text(hash) + "}");
  // Once pending, the transaction is found, but its block height and timestamp are null because no
  // block holds it yet.
  ASSERT_TRUE(node.submit(tx).ok());
  EXPECT_EQ(
      node.answer("rilo_getTx", params),
      R"({"blockHeight":null,"confirmations":0,"confirmed":false,"found":true,"timestamp":null,"tx":)" +
          tx_json + R"(,"txHash":)" + json_text(hash) + "}");
  // The transaction lands at height 1 and the next block raises the tip to 2. The block holding it
  // counts as the first confirmation, so the answer is 2 - 1 + 1 = 2.
  const state::Block block = node.extend({tx});
  node.extend();
  EXPECT_EQ(node.answer("rilo_getTx", params),
            R"({"blockHeight":1,"confirmations":2,"confirmed":true,"found":true,"timestamp":)" +
                std::to_string(block.header.timestamp) + R"(,"tx":)" + tx_json + R"(,"txHash":)" +
                json_text(hash) + "}");
}

}  // namespace
}  // namespace rilo::rpc
