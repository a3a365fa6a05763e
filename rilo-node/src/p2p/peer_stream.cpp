/*
 * Writes whole frames to one peer's socket, one at a time, and closes it.
 */
#include "p2p/peer_stream.hpp"

#include "p2p/frame.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;

asio::awaitable<boost::system::error_code> PeerStream::send_payload(std::string payload) {
  auto guard = co_await write_lock_.lock();
  co_return co_await write_frame(socket_, payload);
}

// Serialises before the lock is taken; send_payload does the locking.
asio::awaitable<boost::system::error_code> PeerStream::send(P2pMessage message) {
  std::string payload = write_message(message);
  co_return co_await send_payload(std::move(payload));
}

void PeerStream::close() {
  boost::system::error_code ignored;
  // Errors are discarded, so a repeated close does not throw.
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

}  // namespace rilo::p2p
