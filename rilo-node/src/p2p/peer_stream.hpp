// PeerStream: one peer connection's TCP stream, shared by its reader and writer tasks.
//
// The reader task alone reads from socket(). Every frame written after the greeting goes
// through send(), which holds the connection's write lock for the whole frame, so frames
// written by different tasks never interleave. close() ends the connection for both tasks:
// pending and later reads and writes fail.
//
// All tasks of one connection run on the socket's executor (a strand), so the socket is never
// used from two threads at once.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <string>

#include "p2p/message.hpp"
#include "runtime/async_mutex.hpp"

namespace rilo::p2p {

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

}  // namespace rilo::p2p
