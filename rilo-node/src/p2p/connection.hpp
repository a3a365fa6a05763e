#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "p2p/peer_guards.hpp"
#include "p2p/peer_node.hpp"

namespace rilo::p2p {

// At most this many blocks go into one "Blocks" answer.
inline constexpr std::uint64_t MAX_BLOCKS_PER_ANSWER = 64;

// The limits a connection is held to and the key its misbehaviour is scored under (the
// remote address of an inbound connection, the configured text of a bootnode). Without
// guards a connection shares the process's default ones.
struct ConnectionGuard {
  std::shared_ptr<PeerGuards> guards;
  std::string conduct_key;
};

// Runs one peer connection, inbound or outbound alike, on the socket's executor (a strand):
// writes the greeting under the chain lock (a failed write ends it before the peer counts as
// connected), marks the peer connected, runs the reader and the writer until either ends,
// then marks it disconnected. The connection gets an id of its own: what it delivers to the
// node carries it as origin, and the writer skips gossip of that origin. The reader ends on end of
// stream, a read error, a refused frame length, a greeting for another chain or a failed "Blocks"
// answer, and closes the stream, which ends the writer's next write; unreadable payloads are
// skipped (and scored). The reader also ends when the first frame misses the first-frame
// deadline, the peer stays quiet past the idle limit, a payload misses its deadline or finds
// no room in the frame budget, or the peer's misbehaviour score reaches the ban score. A frame
// the peer does not take within its write deadline closes the connection. Our greeting is
// repeated every hello_repeat.
boost::asio::awaitable<void> handle_peer_stream(boost::asio::ip::tcp::socket socket,
                                                std::string peer_label,
                                                std::shared_ptr<PeerNode> node,
                                                GossipReceiver gossip, ConnectionGuard guard = {});

}  // namespace rilo::p2p
