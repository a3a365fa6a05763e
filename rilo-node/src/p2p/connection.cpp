#include "p2p/connection.hpp"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "node/metrics.hpp"
#include "p2p/frame.hpp"
#include "p2p/message.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/task.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {

// One connection's TCP stream, shared by its reader and writer tasks. The reader alone reads
// from socket(); every frame after the greeting goes through send(), which holds the write
// lock for the whole frame, so frames of different tasks never interleave. close() ends the
// connection for both. All tasks of a connection run on the socket's strand.
class PeerStream {
 public:
  explicit PeerStream(boost::asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}
  PeerStream(const PeerStream&) = delete;
  PeerStream& operator=(const PeerStream&) = delete;

  boost::asio::ip::tcp::socket& socket() { return socket_; }

  // Writes one frame under the write lock; the error of the write, if any. Arguments are taken
  // by value so that no coroutine frame refers to a caller's temporary.
  boost::asio::awaitable<boost::system::error_code> send_payload(std::string payload);
  boost::asio::awaitable<boost::system::error_code> send(P2pMessage message);

  void close();

 private:
  boost::asio::ip::tcp::socket socket_;
  runtime::AsyncMutex write_lock_;
};

asio::awaitable<boost::system::error_code> PeerStream::send_payload(std::string payload) {
  auto guard = co_await write_lock_.lock();
  node::metrics().record_peer_frame(/*inbound=*/false);
  co_return co_await write_frame(socket_, payload);
}

asio::awaitable<boost::system::error_code> PeerStream::send(P2pMessage message) {
  std::string payload = write_message(message);
  co_return co_await send_payload(std::move(payload));
}

void PeerStream::close() {
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

// Every connection of the process gets its own id; 0 is left for the node's own gossip.
std::atomic<GossipOrigin> next_connection_id{node::OWN_ORIGIN + 1};

// What a connection hands to the node: the node, and this connection's id as the origin of
// whatever it delivers.
struct PeerContext {
  PeerNode& node;
  GossipOrigin id;
};

// The peer message that carries an item of the node's gossip channel.
P2pMessage gossip_message(GossipItem item) {
  if (auto* block = std::get_if<state::Block>(&item.payload)) return NewBlock{std::move(*block)};
  return NewTx{std::get<wire::SignedTransaction>(std::move(item.payload))};
}

// The writing side: the node's gossip in publication order, except what this connection
// delivered itself, until a write fails or the receiver reports an error (channel closed, or
// this connection fell behind and lost items).
boost::asio::awaitable<void> run_peer_writer(std::shared_ptr<PeerStream> stream,
                                             GossipReceiver gossip, GossipOrigin own_id) {
  for (;;) {
    auto item = co_await gossip.recv();
    if (!item) co_return;
    if (item->origin == own_id) continue;
    if (co_await stream->send(gossip_message(std::move(*item)))) co_return;
  }
}

enum class Next { keep_reading, stop };

// Synchronisation is pulled by the receiving side: it asks from its next height whenever the
// peer may have more. A failed request is ignored; the reader notices a dead stream on its
// next read.
asio::awaitable<void> request_from(PeerStream& stream, std::uint64_t height) {
  P2pMessage request = GetBlocks{height};
  (void)co_await stream.send(std::move(request));
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerContext peer, Hello hello) {
  const ChainTip tip = co_await peer.node.chain_tip();
  if (hello.chain_id != tip.chain_id) co_return Next::stop;
  // The peer's tip hash plays no part: a peer at or above our next height may have more.
  if (hello.height >= tip.next_height()) co_await request_from(stream, tip.next_height());
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerContext peer, GetBlocks request) {
  const auto blocks = co_await peer.node.blocks_from(request.from_height, MAX_BLOCKS_PER_ANSWER);
  BlocksAnswer answer = write_blocks_answer(blocks);
  const auto error = co_await stream.send_payload(std::move(answer.payload));
  co_return error ? Next::stop : Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerContext peer, Blocks answer) {
  if (answer.blocks.empty()) {
    peer.node.sync_round_finished();
    co_return Next::keep_reading;
  }
  const std::uint64_t last_height = answer.blocks.back().header.height;
  const std::size_t stored = co_await peer.node.accept_blocks(std::move(answer.blocks), peer.id);
  if (stored > 0) {
    co_await request_from(stream, last_height + 1);
  } else {
    peer.node.sync_round_finished();
  }
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerContext peer, NewBlock announce) {
  const ChainTip tip = co_await peer.node.chain_tip();
  const std::uint64_t next_height = tip.next_height();
  if (announce.block.header.height > next_height) {
    // A gap: pull what is missing instead; the announced block comes along with it.
    co_await request_from(stream, next_height);
  } else {
    co_await peer.node.accept_block(std::move(announce.block), peer.id);
  }
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream&, PeerContext peer, NewTx announce) {
  co_await peer.node.admit_peer_tx(std::move(announce.tx), peer.id);
  co_return Next::keep_reading;
}

asio::awaitable<void> run_peer_reader(std::shared_ptr<PeerStream> stream,
                                      std::shared_ptr<PeerNode> node, GossipOrigin own_id) {
  for (;;) {
    auto frame = co_await read_frame(stream->socket());
    if (!frame) break;
    node::metrics().record_peer_frame(/*inbound=*/true);
    auto message = read_message(*frame);
    if (!message) continue;
    const Next next = co_await std::visit(
        [&](auto& m) {
          return on_message(*stream, PeerContext{*node, own_id}, std::move(m));
        },
        *message);
    if (next == Next::stop) break;
  }
  stream->close();
}

// The greeting is written while the chain lock is held, so the peer learns a height that no
// block acceptance can overtake before the greeting is on the wire.
asio::awaitable<bool> greet(asio::ip::tcp::socket& socket, PeerNode& node) {
  PeerNode::ChainAction write_greeting =
      [&socket](const ChainTip& tip) -> asio::awaitable<boost::system::error_code> {
    const std::string payload = write_message(Hello{tip.chain_id, tip.height, tip.tip_hash});
    node::metrics().record_peer_frame(/*inbound=*/false);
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
  const GossipOrigin id = next_connection_id.fetch_add(1);
  auto reader = run_peer_reader(stream, node, id);
  auto writer = run_peer_writer(stream, std::move(gossip), id);
  (void)co_await runtime::wait_first(std::move(reader), std::move(writer));
  co_await node->mark_peer_connected(peer_label, false);
}

}  // namespace rilo::p2p
