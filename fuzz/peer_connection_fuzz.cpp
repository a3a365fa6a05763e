// One peer connection end to end: the input bytes are what a remote peer sends to
// handle_peer_stream over loopback TCP, against an in-memory node holding a short chain.
// Whatever arrives, the connection must greet first, answer only with well-formed frames of
// readable messages, end when the peer's stream ends, and leave the peer set as it found it.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "../rilo-node/tests/p2p/fake_peer_node.hpp"
#include "fuzz_check.hpp"
#include "fuzz_loopback.hpp"
#include "p2p/connection.hpp"
#include "p2p/message.hpp"

namespace asio = boost::asio;
namespace p2p = rilo::p2p;
using asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint64_t CHAIN_ID = 1;
constexpr std::uint64_t CHAIN_LENGTH = 3;

// Accepts the connection and runs the node's side of it; then ends the node's gossip so
// that the connection's writer ends too.
asio::awaitable<void> node_side(tcp::acceptor& acceptor,
                                std::shared_ptr<p2p::testing::FakePeerNode> node) {
  tcp::socket socket(acceptor.get_executor());
  auto [error] = co_await acceptor.async_accept(socket, use_tuple);
  FUZZ_CHECK(!error);
  co_await p2p::handle_peer_stream(std::move(socket), "fuzz-peer", node, node->subscribe_gossip());
  node->gossip.close();
}

// Sends the input, ends the sending side and collects everything the node sends back.
asio::awaitable<void> remote_side(tcp::endpoint to, asio::const_buffer input, std::string& got) {
  tcp::socket socket(co_await asio::this_coro::executor);
  auto [connect_error] = co_await socket.async_connect(to, use_tuple);
  FUZZ_CHECK(!connect_error);
  auto [write_error, written] = co_await asio::async_write(socket, input, use_tuple);
  (void)write_error;  // the node may stop reading (a refused length) and close first
  (void)written;
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  std::array<char, 16 * 1024> chunk{};
  for (;;) {
    auto [read_error, n] = co_await socket.async_read_some(asio::buffer(chunk), use_tuple);
    got.append(chunk.data(), n);
    if (read_error) break;
  }
}

// Splits what the node sent into frames; every one must hold a readable message.
std::vector<p2p::P2pMessage> frames_of(const std::string& bytes) {
  std::vector<p2p::P2pMessage> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    FUZZ_CHECK(bytes.size() - pos >= p2p::FRAME_HEADER_LEN);
    std::array<std::uint8_t, p2p::FRAME_HEADER_LEN> header{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pos), header.size(), header.begin());
    const std::uint32_t length = p2p::decode_frame_length(header);
    pos += p2p::FRAME_HEADER_LEN;
    FUZZ_CHECK(p2p::frame_length_acceptable(length) && bytes.size() - pos >= length);
    auto message = p2p::read_message(std::string_view(bytes).substr(pos, length));
    FUZZ_CHECK(message.ok());
    out.push_back(std::move(*message));
    pos += length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rilo::fuzz::Loopback& l = rilo::fuzz::loopback();
  auto node = std::make_shared<p2p::testing::FakePeerNode>(CHAIN_ID);
  node->fill_chain(CHAIN_LENGTH);
  std::string got;
  asio::co_spawn(l.io, node_side(l.acceptor, node), asio::detached);
  asio::co_spawn(l.io, remote_side(l.acceptor.local_endpoint(), asio::buffer(data, size), got),
                 asio::detached);
  l.io.restart();
  l.io.run();

  const std::vector<p2p::P2pMessage> sent = frames_of(got);
  FUZZ_CHECK(!sent.empty());
  const auto* hello = std::get_if<p2p::Hello>(&sent.front());
  FUZZ_CHECK(hello != nullptr && hello->chain_id == CHAIN_ID);
  // After the greeting: requests, answers, and our tip told to a peer that greeted from below
  // it on a tip we do not know (it may be on a lighter branch).
  for (std::size_t i = 1; i < sent.size(); ++i) {
    const auto* announced = std::get_if<p2p::NewBlock>(&sent[i]);
    FUZZ_CHECK(std::holds_alternative<p2p::GetBlocks>(sent[i]) ||
               std::holds_alternative<p2p::Blocks>(sent[i]) ||
               (announced != nullptr && announced->block.hash == node->tip.tip_hash));
  }
  FUZZ_CHECK(node->peers.empty());
  FUZZ_CHECK(node->peer_events.size() == 2);
  return 0;
}
