// Length-prefixed framing of peer messages on a TCP stream.
//
// A frame is a 4-byte unsigned big-endian payload length L followed by L bytes of
// compact JSON. Readers accept 1 <= L <= MAX_FRAME_LEN; any other length is a protocol
// violation that ends the reading side at once, before any payload byte is read.
// End of stream or a read error while reading a frame also ends the reading side, and so
// does a frame that misses its deadline or finds no room in the frame byte budget.
//
// write_frame writes the length and then the payload, each completely, within its deadline;
// it does not check L against the readers' limit. Callers that share one stream between tasks hold
// the connection's write lock around write_frame so frames never interleave.
#pragma once

#include <array>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "p2p/frame_budget.hpp"
#include "p2p/peer_limits.hpp"
#include "rilo/common/result.hpp"

namespace rilo::p2p {

inline constexpr std::uint32_t MAX_FRAME_LEN = 16 * 1024 * 1024;
inline constexpr std::size_t FRAME_HEADER_LEN = 4;

// Why a frame could not be read: the stream ended or failed, the length was refused, a
// deadline passed, or the payload found no room in the frame byte budget in time.
enum class FrameEnd { stream_closed, bad_length, timed_out, over_budget };

// When a frame must have arrived and what it may hold while it is read.
struct FrameReadRules {
  using TimePoint = std::chrono::steady_clock::time_point;
  TimePoint length_by = TimePoint::max();  // the 4 length bytes
  TimePoint frame_by = TimePoint::max();   // the whole frame
  // With limits, the payload must also arrive within payload_deadline(L) of its length.
  const PeerLimits* limits = nullptr;
  // With a budget, L bytes are reserved before the payload is read and held until it is
  // returned; while they do not fit the read waits, until the payload deadline.
  FrameBudget* budget = nullptr;
};

bool frame_length_acceptable(std::uint32_t length);
std::array<std::uint8_t, FRAME_HEADER_LEN> encode_frame_length(std::uint32_t length);
std::uint32_t decode_frame_length(std::span<const std::uint8_t, FRAME_HEADER_LEN> header);

// Reads one frame and returns its payload. The payload buffer grows as bytes arrive, so
// a peer that only announces a large length costs no large allocation. A deadline that
// passes cancels the socket's pending operations (the connection is over).
boost::asio::awaitable<Result<std::string, FrameEnd>> read_frame(
    boost::asio::ip::tcp::socket& stream, FrameReadRules rules = {});

// Writes one frame. A payload longer than 2^32 - 1 bytes cannot be framed and fails
// with message_size without writing anything. A frame not written in full by `by` fails with
// timed_out; the socket's pending operations are cancelled and part of the frame may be on
// the wire, so the connection is over.
boost::asio::awaitable<boost::system::error_code> write_frame(
    boost::asio::ip::tcp::socket& stream, std::string_view payload,
    std::chrono::steady_clock::time_point by = std::chrono::steady_clock::time_point::max());

}  // namespace rilo::p2p
