// The writing side of a peer connection: sends the node's own gossip to the peer, each block
// as "NewBlock" and each transaction as "NewTx", in the order they were published.
//
// It ends when a write fails, or when its gossip receiver reports an error: the channel was
// closed, or this connection fell more than the channel's capacity behind and lost items.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "p2p/peer_node.hpp"
#include "p2p/peer_stream.hpp"

namespace rilo::p2p {

boost::asio::awaitable<void> run_peer_writer(std::shared_ptr<PeerStream> stream,
                                             GossipReceiver gossip);

}  // namespace rilo::p2p
