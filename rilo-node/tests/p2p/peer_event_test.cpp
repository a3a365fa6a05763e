/*
 * Holds sample peer events against the text p2p::describe gives for them, so a change of wording
 * there fails here.
 */
#include "p2p/peer_event.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rilo;

TEST(PeerEvent, LineTexts) {
  // Both block cases give a count, then the first and last height: 7 to 7 reads "block 7", while 0
  // to 63 reads "blocks 0..63", both ends included.
  const std::vector<std::pair<p2p::PeerEvent, std::string>> cases = {
      {p2p::PeerGreeted{"1.2.3.4:5", 12}, "peer 1.2.3.4:5 connected (height 12)"},
      {p2p::PeerLeft{"x:1"}, "peer x:1 disconnected"},
      {p2p::PeerOnOtherChain{"x:1", 5, 71401},
       "peer x:1 is on chain id 5, we are on 71401: check --chain-id"},
      {p2p::PeerOnOtherGenesis{"x:1", "ab12"},
       "peer x:1 is on another genesis block (its block 0 is ab12) and no branch within the "
       "reorganisation depth joins it to ours: check --bootnodes"},
      {p2p::BlocksFromPeer{"x:1", 1, 7, 7}, "block 7 accepted from peer x:1"},
      {p2p::BlocksFromPeer{"x:1", 64, 0, 63}, "blocks 0..63 accepted from peer x:1"},
      {p2p::BootnodeUnreachable{"h:1", "Connection refused"},
       "bootnode h:1 cannot be reached (Connection refused); retrying every 5 s"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(p2p::describe(event), text);
  // Only the height is looked for, so the rest of this line's wording may change freely.
  EXPECT_NE(p2p::describe(p2p::PeerChainRefused{"x:1", 4}).find("height 4"), std::string::npos);
}

}  // namespace
