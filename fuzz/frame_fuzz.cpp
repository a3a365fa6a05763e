// Peer frame decoder: the input bytes are sent over a loopback TCP connection and read
// back with read_frame until the reading side ends. The frames read and the reason the
// reading ended must match a plain model of the framing (4-byte big-endian length,
// 1 <= length <= MAX_FRAME_LEN, then the payload), and nothing may be read past a
// refused length.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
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

asio::awaitable<void> read_all(tcp::socket& socket, Decoded& out) {
  for (;;) {
    auto frame = co_await rilo::p2p::read_frame(socket);
    if (!frame) {
      out.end = frame.error();
      co_return;
    }
    out.frames.push_back(std::move(*frame));
  }
}

struct Loopback {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
};

Loopback& loopback() {
  static Loopback l;
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Loopback& l = loopback();
  tcp::socket client(l.io);
  tcp::socket server(l.io);
  client.connect(l.acceptor.local_endpoint());
  l.acceptor.accept(server);
  asio::write(client, asio::buffer(data, size));
  client.shutdown(tcp::socket::shutdown_send);

  Decoded read;
  asio::co_spawn(l.io, read_all(server, read), asio::detached);
  l.io.restart();
  l.io.run();

  const Decoded expected = model(data, size);
  FUZZ_CHECK(read.frames == expected.frames);
  FUZZ_CHECK(read.end == expected.end);
  for (const std::string& frame : read.frames)
    FUZZ_CHECK(rilo::p2p::frame_length_acceptable(static_cast<std::uint32_t>(frame.size())));
  return 0;
}
