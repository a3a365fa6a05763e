#include "p2p/frame.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <limits>

namespace rilo::p2p {

namespace asio = boost::asio;

namespace {
// Payloads are read in pieces of at most this size, growing the buffer as they arrive.
constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
}  // namespace

bool frame_length_acceptable(std::uint32_t length) {
  return length >= 1 && length <= MAX_FRAME_LEN;
}

std::array<std::uint8_t, FRAME_HEADER_LEN> encode_frame_length(std::uint32_t length) {
  return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::uint32_t decode_frame_length(std::span<const std::uint8_t, FRAME_HEADER_LEN> header) {
  return (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
         (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
}

asio::awaitable<Result<std::string, FrameEnd>> read_frame(asio::ip::tcp::socket& stream) {
  std::array<std::uint8_t, FRAME_HEADER_LEN> header{};
  auto [header_error, header_read] =
      co_await asio::async_read(stream, asio::buffer(header), use_tuple);
  if (header_error) co_return make_err(FrameEnd::stream_closed);
  const std::uint32_t length = decode_frame_length(header);
  if (!frame_length_acceptable(length)) co_return make_err(FrameEnd::bad_length);

  std::string payload;
  while (payload.size() < length) {
    const std::size_t done = payload.size();
    const std::size_t piece = std::min<std::size_t>(READ_CHUNK, length - done);
    payload.resize(done + piece);
    auto [error, n] =
        co_await asio::async_read(stream, asio::buffer(payload.data() + done, piece), use_tuple);
    if (error) co_return make_err(FrameEnd::stream_closed);
  }
  co_return payload;
}

asio::awaitable<boost::system::error_code> write_frame(asio::ip::tcp::socket& stream,
                                                       std::string_view payload) {
  if (payload.size() > std::numeric_limits<std::uint32_t>::max())
    co_return make_error_code(asio::error::message_size);
  const auto header = encode_frame_length(static_cast<std::uint32_t>(payload.size()));
  const std::array<asio::const_buffer, 2> pieces{asio::buffer(header),
                                                 asio::buffer(payload.data(), payload.size())};
  auto [error, n] = co_await asio::async_write(stream, pieces, use_tuple);
  co_return error;
}

}  // namespace rilo::p2p
