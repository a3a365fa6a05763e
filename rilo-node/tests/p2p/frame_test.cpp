/*
 * Checks the big-endian four-byte length prefix and the reading and writing of frames over real
 * loopback sockets. Each socket test builds its own io_context and connected pair, then drives the
 * coroutine with run_bounded, so a read that hangs becomes an empty optional rather than a stuck
 * test. The read tests feed bytes with blocking writes, which lets them send headers and payloads
 * that do not match.
 */
#include "p2p/frame.hpp"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <string>
#include <thread>
#include <vector>

#include "loopback.hpp"

namespace rilo::p2p {
namespace {

using namespace rilo::p2p::testing;
namespace asio = boost::asio;

// Length and payload are independent, so a test can announce a size it does not send. The writes
// block, so a payload larger than the socket buffers needs a reader running at the same time.
void send_raw(tcp::socket& s, std::uint32_t length, const std::string& payload) {
  const auto header = encode_frame_length(length);
  asio::write(s, asio::buffer(header));
  asio::write(s, asio::buffer(payload));
}

asio::awaitable<Result<std::string, FrameEnd>> read_one(tcp::socket& s) {
  co_return co_await read_frame(s);
}

TEST(FrameLength, BigEndianRoundTrip) {
  EXPECT_EQ(encode_frame_length(0x24), (std::array<std::uint8_t, 4>{0, 0, 0, 0x24}));
  EXPECT_EQ(encode_frame_length(0x01020304), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  const std::array<std::uint8_t, 4> max{0x01, 0x00, 0x00, 0x00};
  // Bytes 01 00 00 00 decode to 0x01000000, which is 16777216: the limit itself is accepted, one
  // more is refused.
  EXPECT_EQ(decode_frame_length(max), MAX_FRAME_LEN);
  EXPECT_FALSE(frame_length_acceptable(0));
  EXPECT_TRUE(frame_length_acceptable(1));
  EXPECT_TRUE(frame_length_acceptable(MAX_FRAME_LEN));
  EXPECT_FALSE(frame_length_acceptable(MAX_FRAME_LEN + 1));
  EXPECT_FALSE(frame_length_acceptable(0xffffffff));
}

// A refused length ends reading before the payload: the bytes after it stay unread.
TEST(ReadFrame, RefusedLengthsEndReadingWithoutTouchingThePayload) {
  for (std::uint32_t length : {0u, MAX_FRAME_LEN + 1, 0xffffffffu}) {
    asio::io_context io;
    auto [writer, reader] = connected_pair(io);
    send_raw(writer, length, "{\"kind\":\"GetBlocks\",\"from_height\":5}");
    auto result = run_bounded(io, read_one(reader));
    ASSERT_TRUE(result.has_value()) << length;
    ASSERT_FALSE(result->ok()) << length;
    EXPECT_EQ(result->error(), FrameEnd::bad_length) << length;
    // The JSON text is 36 bytes, so all of it still being available shows that only the header was
    // consumed.
    EXPECT_EQ(reader.available(), 36u) << "payload must not be consumed for length " << length;
  }
}

TEST(ReadFrame, ReadsAFrameOfExactlyTheLimit) {
  asio::io_context io;
  auto pair = connected_pair(io);
  const std::string payload(MAX_FRAME_LEN, 'x');
  // The payload is 16 MiB, too much for the socket buffers: a blocking send on the test thread
  // would wait for a read that has not started.
  std::thread sender([&] { send_raw(pair.a, MAX_FRAME_LEN, payload); });
  auto result = run_bounded(io, read_one(pair.b));
  // Join before the fatal checks: an ASSERT returns early, and destroying a joinable thread
  // terminates the program.
  sender.join();
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->ok());
  EXPECT_EQ(result->value().size(), MAX_FRAME_LEN);
  EXPECT_EQ(result->value(), payload);
}

TEST(ReadFrame, EndOfStreamInsideTheHeaderOrThePayloadClosesReading) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The last case announces 10 bytes and delivers 2. Even a close before any header byte reports
  // stream_closed.
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"half a header", {0, 0}},
      {"short payload", {0, 0, 0, 10, '{', '}'}},
  };
  for (const auto& c : cases) {
    asio::io_context io;
    auto [writer, reader] = connected_pair(io);
    asio::write(writer, asio::buffer(c.bytes));
    writer.close();
    auto result = run_bounded(io, read_one(reader));
    ASSERT_TRUE(result.has_value()) << c.name;
    ASSERT_FALSE(result->ok()) << c.name;
    EXPECT_EQ(result->error(), FrameEnd::stream_closed) << c.name;
  }
}

// Writes everything before reading anything, so the frames together must fit in the socket
// buffers; otherwise the write would stay suspended until run_bounded gives up. A failed read ends
// the loop and returns a shorter list, which the caller's comparison catches.
asio::awaitable<std::vector<std::string>> write_then_read(tcp::socket& writer, tcp::socket& reader,
                                                          std::vector<std::string> payloads) {
  for (const auto& p : payloads) {
    auto error = co_await write_frame(writer, p);
    EXPECT_FALSE(error) << error.message();
  }
  std::vector<std::string> got;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    auto frame = co_await read_frame(reader);
    if (!frame.ok()) break;
    got.push_back(std::move(frame).value());
  }
  co_return got;
}

TEST(WriteFrame, FramesArriveWholeAndInOrder) {
  asio::io_context io;
  auto [writer, reader] = connected_pair(io);
  const std::vector<std::string> payloads = {"a", std::string(300, 'b'), "{}"};
  auto got = run_bounded(io, write_then_read(writer, reader, payloads));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, payloads);
}

}  // namespace
}  // namespace rilo::p2p
