#include "p2p/connection.hpp"

#include <utility>

#include "p2p/frame.hpp"
#include "p2p/message.hpp"
#include "p2p/peer_reader.hpp"
#include "p2p/peer_stream.hpp"
#include "p2p/peer_writer.hpp"
#include "runtime/task.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {

// The greeting is written while the chain lock is held, so the peer learns a height that no
// block acceptance can overtake before the greeting is on the wire.
asio::awaitable<bool> greet(asio::ip::tcp::socket& socket, PeerNode& node) {
  PeerNode::ChainAction write_greeting =
      [&socket](const ChainTip& tip) -> asio::awaitable<boost::system::error_code> {
    const std::string payload = write_message(Hello{tip.chain_id, tip.height, tip.tip_hash});
    co_return co_await write_frame(socket, payload);
  };
  const auto error = co_await node.with_chain_tip(std::move(write_greeting));
  co_return !error;
}

}  // namespace

asio::awaitable<void> handle_peer_stream(asio::ip::tcp::socket socket, std::string peer_label,
                                         std::shared_ptr<PeerNode> node, GossipReceiver gossip) {
  if (!co_await greet(socket, *node)) co_return;
  co_await node->mark_peer_connected(peer_label, true);
  auto stream = std::make_shared<PeerStream>(std::move(socket));
  auto reader = run_peer_reader(stream, node);
  auto writer = run_peer_writer(stream, std::move(gossip));
  (void)co_await runtime::wait_first(std::move(reader), std::move(writer));
  co_await node->mark_peer_connected(peer_label, false);
}

}  // namespace rilo::p2p
