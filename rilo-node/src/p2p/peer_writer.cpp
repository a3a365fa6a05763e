/*
 * Forwards gossip items to one peer until receiving or sending fails, and returns without closing
 * the stream itself.
 */
#include "p2p/peer_writer.hpp"

#include "p2p/gossip_message.hpp"

namespace rilo::p2p {

boost::asio::awaitable<void> run_peer_writer(std::shared_ptr<PeerStream> stream,
                                             GossipReceiver gossip) {
  for (;;) {
    auto item = co_await gossip.recv();
    if (!item) co_return;
    if (co_await stream->send(gossip_message(std::move(*item)))) co_return;
  }
}

}  // namespace rilo::p2p
