#include "p2p/peer_reader.hpp"

#include <utility>
#include <vector>

#include "p2p/frame.hpp"
#include "p2p/message.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {

enum class Next { keep_reading, stop };

// Synchronisation is pulled by the receiving side: it asks from its next height whenever the
// peer may have more. A failed request is ignored; the reader notices a dead stream on its
// next read.
asio::awaitable<void> request_from(PeerStream& stream, std::uint64_t height) {
  P2pMessage request = GetBlocks{height};
  (void)co_await stream.send(std::move(request));
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, Hello hello) {
  const ChainTip tip = co_await node.chain_tip();
  if (hello.chain_id != tip.chain_id) co_return Next::stop;
  // The peer's tip hash plays no part: a peer at or above our next height may have more.
  if (hello.height >= tip.next_height()) co_await request_from(stream, tip.next_height());
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, GetBlocks request) {
  const auto blocks = co_await node.blocks_from(request.from_height, MAX_BLOCKS_PER_ANSWER);
  BlocksAnswer answer = write_blocks_answer(blocks);
  const auto error = co_await stream.send_payload(std::move(answer.payload));
  co_return error ? Next::stop : Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, Blocks answer) {
  if (answer.blocks.empty()) co_return Next::keep_reading;
  const std::uint64_t last_height = answer.blocks.back().header.height;
  const std::size_t stored = co_await node.accept_blocks(std::move(answer.blocks));
  if (stored > 0) co_await request_from(stream, last_height + 1);
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream& stream, PeerNode& node, NewBlock announce) {
  const ChainTip tip = co_await node.chain_tip();
  const std::uint64_t next_height = tip.next_height();
  if (announce.block.header.height > next_height) {
    // A gap: pull what is missing instead; the announced block comes along with it.
    co_await request_from(stream, next_height);
  } else {
    co_await node.accept_block(std::move(announce.block));
  }
  co_return Next::keep_reading;
}

asio::awaitable<Next> on_message(PeerStream&, PeerNode& node, NewTx announce) {
  co_await node.admit_peer_tx(std::move(announce.tx));
  co_return Next::keep_reading;
}

}  // namespace

asio::awaitable<void> run_peer_reader(std::shared_ptr<PeerStream> stream,
                                      std::shared_ptr<PeerNode> node) {
  for (;;) {
    auto frame = co_await read_frame(stream->socket());
    if (!frame) break;
    auto message = read_message(*frame);
    if (!message) continue;
    const Next next = co_await std::visit(
        [&](auto& m) { return on_message(*stream, *node, std::move(m)); }, *message);
    if (next == Next::stop) break;
  }
  stream->close();
}

}  // namespace rilo::p2p
