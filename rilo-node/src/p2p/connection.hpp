#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "p2p/peer_node.hpp"

namespace rilo::p2p {

// At most this many blocks go into one "Blocks" answer.
inline constexpr std::uint64_t MAX_BLOCKS_PER_ANSWER = 64;

// Runs one peer connection, inbound or outbound alike, on the socket's executor (a strand):
// writes the greeting under the chain lock (a failed write ends it before the peer counts as
// connected), marks the peer connected, runs the reader and the writer until either ends,
// then marks it disconnected. The connection gets an id of its own: what it delivers to the
// node carries it as origin, and the writer skips gossip of that origin. The reader ends on end of
// stream, a read error, a refused frame length, a greeting for another chain or a failed "Blocks"
// answer, and closes the stream, which ends the writer's next write; unreadable payloads are
// skipped.
boost::asio::awaitable<void> handle_peer_stream(boost::asio::ip::tcp::socket socket,
                                                std::string peer_label,
                                                std::shared_ptr<PeerNode> node,
                                                GossipReceiver gossip);

}  // namespace rilo::p2p
