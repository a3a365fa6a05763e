// What a peer connection or a bootnode loop tells the node about its peers, for the event log
// and the sync figures. Reporting is optional: PeerNode's default ignores every event.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace rilo::p2p {

// A peer on our chain greeted us with its height.
struct PeerGreeted {
  std::string label;
  std::uint64_t height = 0;
};
// A greeted peer's connection ended.
struct PeerLeft {
  std::string label;
};
// A peer greeted us with another chain id; the connection ends.
struct PeerOnOtherChain {
  std::string label;
  std::uint64_t chain_id = 0;
  std::uint64_t our_chain_id = 0;
};
// A peer's blocks at our next height were refused: its chain does not extend ours.
struct PeerChainRefused {
  std::string label;
  std::uint64_t height = 0;
};
// A peer's chain starts from another genesis block (`genesis_hash`) and no branch within the
// reorganisation depth joins it to ours.
struct PeerOnOtherGenesis {
  std::string label;
  std::string genesis_hash;
};
// Blocks from a peer were stored: `count` of them, the last offered one at `last_height`.
struct BlocksFromPeer {
  std::string label;
  std::uint64_t count = 0;
  std::uint64_t first_height = 0;
  std::uint64_t last_height = 0;
};
// A bootnode could not be dialled (reported once per streak of failed attempts).
struct BootnodeUnreachable {
  std::string label;
  std::string reason;
};

using PeerEvent = std::variant<PeerGreeted, PeerLeft, PeerOnOtherChain, PeerChainRefused,
                               PeerOnOtherGenesis, BlocksFromPeer, BootnodeUnreachable>;

// The event's log line text (BlocksFromPeer: "block H accepted from peer L" or
// "blocks A..B accepted from peer L").
std::string describe(const PeerEvent& event);

}  // namespace rilo::p2p
