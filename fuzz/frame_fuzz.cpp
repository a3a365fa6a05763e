// Peer frame decoder: the input bytes are sent over a loopback TCP connection and read
// back with read_frame until the reading side ends. The frames read and the reason the
// reading ended must match a plain model of the framing (4-byte big-endian length,
// 1 <= length <= MAX_FRAME_LEN, then the payload), and nothing may be read past a
// refused length.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_loopback.hpp"
#include "p2p/frame.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;
using rilo::p2p::FrameEnd;

namespace {

struct Decoded {
  std::vector<std::string> frames;
  FrameEnd end = FrameEnd::stream_closed;
};

Decoded model(const std::uint8_t* data, std::size_t size) {
  Decoded d;
  std::size_t pos = 0;
  for (;;) {
    if (size - pos < rilo::p2p::FRAME_HEADER_LEN) return d;
    const std::uint32_t length = (std::uint32_t{data[pos]} << 24) |
                                 (std::uint32_t{data[pos + 1]} << 16) |
                                 (std::uint32_t{data[pos + 2]} << 8) | data[pos + 3];
    pos += rilo::p2p::FRAME_HEADER_LEN;
    if (length < 1 || length > rilo::p2p::MAX_FRAME_LEN) {
      d.end = FrameEnd::bad_length;
      return d;
    }
    if (size - pos < length) return d;
    d.frames.emplace_back(reinterpret_cast<const char*>(data + pos), length);
    pos += length;
  }
}

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Accepts the one connection and reads frames from it until the reading side ends.
asio::awaitable<void> read_all(tcp::acceptor& acceptor, tcp::socket& socket, Decoded& out) {
  auto [accept_error] = co_await acceptor.async_accept(socket, use_tuple);
  FUZZ_CHECK(!accept_error);
  for (;;) {
    auto frame = co_await rilo::p2p::read_frame(socket);
    if (!frame) {
      out.end = frame.error();
      co_return;
    }
    out.frames.push_back(std::move(*frame));
  }
}

// Connects, sends the input and ends the sending side. Asynchronous, so that the signals
// libFuzzer uses for its timers never interrupt a blocking call.
asio::awaitable<void> send_all(tcp::socket& socket, tcp::endpoint to, asio::const_buffer input) {
  auto [connect_error] = co_await socket.async_connect(to, use_tuple);
  FUZZ_CHECK(!connect_error);
  auto [write_error, n] = co_await asio::async_write(socket, input, use_tuple);
  FUZZ_CHECK(!write_error);
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rilo::fuzz::Loopback& l = rilo::fuzz::loopback();
  tcp::socket client(l.io);
  tcp::socket server(l.io);
  Decoded read;
  asio::co_spawn(l.io, read_all(l.acceptor, server, read), asio::detached);
  asio::co_spawn(l.io, send_all(client, l.acceptor.local_endpoint(), asio::buffer(data, size)),
                 asio::detached);
  l.io.restart();
  l.io.run();

  const Decoded expected = model(data, size);
  FUZZ_CHECK(read.frames == expected.frames);
  FUZZ_CHECK(read.end == expected.end);
  for (const std::string& frame : read.frames)
    FUZZ_CHECK(rilo::p2p::frame_length_acceptable(static_cast<std::uint32_t>(frame.size())));
  return 0;
}
