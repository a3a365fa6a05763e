// handle_peer_stream: runs one peer connection, inbound or outbound alike.
//
// 1. Under the chain lock, writes the greeting ("Hello" with the committed chain id, height
//    and tip hash) and only then releases the lock; if that write fails the connection ends
//    and the peer is never marked connected.
// 2. Marks the peer label connected, starts the reader and the writer as independent tasks on
//    the stream's executor, and waits until either has finished.
// 3. Marks the label disconnected and returns. The other task is not stopped: the reader runs
//    until the peer closes or misbehaves (a lagging writer leaves the reader answering), the
//    writer until a write fails or its receiver ends; the reader closes the stream when it
//    ends, which also ends the writer's next write.
//
// The socket's executor must be a strand (or a single-threaded context): all three tasks of
// the connection run on it.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "p2p/peer_node.hpp"

namespace rilo::p2p {

boost::asio::awaitable<void> handle_peer_stream(boost::asio::ip::tcp::socket socket,
                                                std::string peer_label,
                                                std::shared_ptr<PeerNode> node,
                                                GossipReceiver gossip);

}  // namespace rilo::p2p
