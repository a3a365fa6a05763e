// The reading side of a peer connection: reads frames until the connection's end and answers
// each message (see peer_reader.cpp for the rules). Unreadable payloads are skipped.
//
// It ends on end of stream or a read error, a refused frame length, a greeting for another
// chain, or a failed write of a "Blocks" answer; it then closes the stream, so the writer's
// next write fails and the socket is released at once rather than left half-open.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "p2p/peer_node.hpp"
#include "p2p/peer_stream.hpp"

namespace rilo::p2p {

// At most this many blocks go into one "Blocks" answer.
inline constexpr std::uint64_t MAX_BLOCKS_PER_ANSWER = 64;

boost::asio::awaitable<void> run_peer_reader(std::shared_ptr<PeerStream> stream,
                                             std::shared_ptr<PeerNode> node);

}  // namespace rilo::p2p
