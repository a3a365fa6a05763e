/*
 * Creates nodes from seed texts and miner addresses and checks the identity, refusal texts and
 * chain info that come out. Creation tests go through create_in, which fixes the chain id at 7 and
 * leaves the seed, address and genesis flag to each test. The chain info tests use a NodeFixture
 * and run the node's coroutines on its runtime.
 */
#include "node/node.hpp"

#include <gtest/gtest.h>

#include "../support/test_node.hpp"

namespace rilo::node {
namespace {

using testing::NodeFixture;
using testing::seed_hex;
using testing::TempDir;

Result<std::shared_ptr<Node>, std::string> create_in(const TempDir& dir,
                                                     std::optional<std::string> seed,
                                                     std::optional<std::string> miner = {},
                                                     bool genesis = true) {
  return Node::create({dir.str(), 7, std::move(seed), std::move(miner), genesis, true});
}

TEST(Node, SeedTextsReachTheCaller) {
  const std::string digits = seed_hex(0x21);
  struct Case {
    std::string seed;
    std::string error;
  };
  // Only a lower-case "0x" is taken as a prefix, so in "0X" the X is reported as a bad digit at
  // index 1. Dropping one of the 64 digits leaves 63, an odd number; dropping two leaves 62, which
  // decode to 31 bytes.
  const Case cases[] = {
      {"0X" + digits, "bad miner seed hex: Invalid character 'X' at position 1"},
      {digits.substr(1), "bad miner seed hex: Odd number of digits"},
      {digits.substr(2), "miner seed hex must be 32 bytes (64 hex chars)"},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so nothing an earlier attempt left can change the answer.
    TempDir dir;
    auto shared = create_in(dir, c.seed);
    ASSERT_FALSE(shared.ok());
    EXPECT_EQ(shared.error(), c.error);
  }
}

TEST(Node, MinerIdentity) {
  TempDir a, b, c, d, e;
  auto plain = create_in(a, seed_hex(0x21));
  auto prefixed = create_in(b, "0x" + seed_hex(0x21));
  auto random1 = create_in(c, std::nullopt);
  auto random2 = create_in(d, std::nullopt);
  // Genesis is off here because its reward needs a valid address, and this text is not one;
  // InvalidGenesisAddressFailsCreation shows the refusal.
  auto named = create_in(e, seed_hex(0x21), std::string("anything at all"), false);
  ASSERT_TRUE(plain.ok() && prefixed.ok() && random1.ok() && random2.ok() && named.ok());
  EXPECT_EQ((*plain)->miner_address(), (*prefixed)->miner_address());
  EXPECT_EQ((*plain)->miner_address(), (*plain)->node_key().address);
  EXPECT_NE((*random1)->miner_address(), (*random2)->miner_address());
  // A given miner address is taken as it is; the key (and faucet address) stays the seed's.
  EXPECT_EQ((*named)->miner_address(), "anything at all");
  EXPECT_EQ((*named)->node_key().address, (*plain)->node_key().address);
  EXPECT_TRUE((*plain)->mining());
}

TEST(Node, InvalidGenesisAddressFailsCreation) {
  TempDir dir;
  auto shared = create_in(dir, seed_hex(1), std::string("not-an-address"), true);
  ASSERT_FALSE(shared.ok());
  EXPECT_EQ(shared.error(), "block validation error: invalid miner rilo1 address");
}

TEST(Node, ChainInfoOfAFreshNodeWithoutGenesis) {
  NodeFixture node(false);
  auto info = node.run(node->chain_info());
  auto text = [&](const char* name) { return wire::json::to_compact(*info.find(name)); };
  EXPECT_EQ(info.as_object().size(), 19u);
  EXPECT_EQ(text("height"), "0");
  EXPECT_EQ(text("hasGenesis"), "false");
  // Without a genesis block the tip is 64 zero digits. Height 0 would also be reported with
  // genesis alone, so hasGenesis is what tells the two apart.
  EXPECT_EQ(text("tipHash"), "\"" + std::string(64, '0') + "\"");
  // The amount is a quoted decimal text, while the height above is a bare number.
  EXPECT_EQ(text("blockRewardPulse"), "\"8000000000000\"");
  EXPECT_EQ(text("minerAddress"), "\"" + node->miner_address() + "\"");
}

// Peers form a set, not a count of connections: the address marked twice is gone after one
// disconnect, which leaves only "[::1]:6". Dropping an address that was never connected changes
// nothing.
TEST(Node, PeerSetFollowsConnections) {
  NodeFixture node;
  node.run([](Node& s) -> boost::asio::awaitable<void> {
    co_await s.mark_peer_connected("127.0.0.1:5", true);
    co_await s.mark_peer_connected("127.0.0.1:5", true);
    co_await s.mark_peer_connected("[::1]:6", true);
    co_await s.mark_peer_connected("127.0.0.1:5", false);
    co_await s.mark_peer_connected("never-seen", false);
  }(*node));
  auto info = node.run(node->chain_info());
  EXPECT_EQ(wire::json::to_compact(*info.find("peers")), "[\"[::1]:6\"]");
  EXPECT_EQ(wire::json::to_compact(*info.find("peerCount")), "1");
}

}  // namespace
}  // namespace rilo::node
