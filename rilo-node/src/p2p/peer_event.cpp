/*
 * Turns a peer event into the text of its log line. describe() visits the variant and overload
 * resolution picks the text() for the type it holds, so a new PeerEvent alternative without its
 * own overload fails to compile.
 */
#include "p2p/peer_event.hpp"

namespace rilo::p2p {
namespace {

std::string text(const PeerGreeted& e) {
  return "peer " + e.label + " connected (height " + std::to_string(e.height) + ")";
}

std::string text(const PeerLeft& e) {
  return "peer " + e.label + " disconnected";
}

std::string text(const PeerOnOtherChain& e) {
  return "peer " + e.label + " is on chain id " + std::to_string(e.chain_id) + ", we are on " +
         std::to_string(e.our_chain_id) + ": check --chain-id";
}

std::string text(const PeerChainRefused& e) {
  return "peer " + e.label + " sent a block at height " + std::to_string(e.height) +
         " that does not extend our chain (a different genesis block or a fork): check "
         "--bootnodes, or start with an empty --data-dir to follow that peer";
}

std::string text(const PeerOnOtherGenesis& e) {
  return "peer " + e.label + " is on another genesis block (its block 0 is " + e.genesis_hash +
         ") and no branch within the reorganisation depth joins it to ours: check --bootnodes";
}

std::string text(const BlocksFromPeer& e) {
  // The single form needs both conditions. Count 1 with heights 10 to 10 gives "block 10", while
  // count 1 with heights 10 to 12 gives "blocks 10..12", the range offered rather than the number
  // stored.
  if (e.count == 1 && e.first_height == e.last_height)
    return "block " + std::to_string(e.last_height) + " accepted from peer " + e.label;
  return "blocks " + std::to_string(e.first_height) + ".." + std::to_string(e.last_height) +
         " accepted from peer " + e.label;
}

std::string text(const BootnodeUnreachable& e) {
  return "bootnode " + e.label + " cannot be reached (" + e.reason + "); retrying every 5 s";
}

}  // namespace

std::string describe(const PeerEvent& event) {
  return std::visit([](const auto& e) { return text(e); }, event);
}

}  // namespace rilo::p2p
