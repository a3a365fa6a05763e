/*
 * Reads and writes length-prefixed frames as coroutines on a TCP socket. A read takes the 4-byte
 * header under one deadline, checks the length, waits for room if there is a budget, then takes
 * the payload in pieces under a second deadline. A write sends header and payload in one gathered
 * operation. A deadline that passes cancels the socket, so the suspended operation resumes with an
 * error and the code then asks the deadline whether time was the cause.
 */
#include "p2p/frame.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <limits>
#include <memory>

#include "runtime/task.hpp"

namespace rilo::p2p {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {
// Payloads are read in pieces of at most this size, growing the buffer as they arrive.
constexpr std::size_t READ_CHUNK = 64 * 1024;
// While the frame budget is full, room is looked for this often.
constexpr std::chrono::milliseconds BUDGET_RETRY{20};
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Cancels the socket's pending operations when `when` passes before it is destroyed. The
// timer runs on the socket's executor, so it never races the reads or writes it guards.
class SocketDeadline {
 public:
  SocketDeadline(asio::ip::tcp::socket& socket, Clock::time_point when)
      : timer_(socket.get_executor()), state_(std::make_shared<State>()) {
    // The default time point means no limit: the timer is never started and expired() stays false.
    if (when == Clock::time_point::max()) return;
    timer_.expires_at(when);
    timer_.async_wait([&socket, state = state_](const boost::system::error_code& error) {
      // Cancelling the timer cannot recall a handler that is already queued, so the flag, kept
      // alive by the shared state, stops a late handler from touching the socket reference or
      // cancelling a later operation.
      if (error || state->disarmed) return;
      state->expired = true;
      boost::system::error_code ignored;
      socket.cancel(ignored);
    });
  }
  SocketDeadline(const SocketDeadline&) = delete;
  SocketDeadline& operator=(const SocketDeadline&) = delete;
  ~SocketDeadline() {
    state_->disarmed = true;
    timer_.cancel();
  }
  bool expired() const { return state_->expired; }

 private:
  struct State {
    bool disarmed = false;
    bool expired = false;
  };
  asio::steady_timer timer_;
  std::shared_ptr<State> state_;
};

// Room for `length` payload bytes, waited for until `until`.
asio::awaitable<std::optional<FrameReservation>> reserve(FrameBudget& budget, std::size_t length,
                                                         Clock::time_point until) {
  for (;;) {
    if (auto held = budget.try_reserve(length)) co_return held;
    // Gives up rather than sleep past the deadline: with 15 ms left and a 20 ms retry it returns
    // at once.
    if (Clock::now() + BUDGET_RETRY >= until) co_return std::nullopt;
    co_await runtime::sleep_for(BUDGET_RETRY);
  }
}

asio::awaitable<bool> read_payload(asio::ip::tcp::socket& stream, std::string& payload,
                                   std::size_t length) {
  while (payload.size() < length) {
    const std::size_t done = payload.size();
    // A payload of 150000 bytes is read as 65536, 65536 and 18928, so memory grows only after the
    // previous piece has fully arrived.
    const std::size_t piece = std::min<std::size_t>(READ_CHUNK, length - done);
    payload.resize(done + piece);
    auto [error, n] =
        co_await asio::async_read(stream, asio::buffer(payload.data() + done, piece), use_tuple);
    if (error) co_return false;
  }
  co_return true;
}

}  // namespace

bool frame_length_acceptable(std::uint32_t length) {
  return length >= 1 && length <= MAX_FRAME_LEN;
}

std::array<std::uint8_t, FRAME_HEADER_LEN> encode_frame_length(std::uint32_t length) {
  return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::uint32_t decode_frame_length(std::span<const std::uint8_t, FRAME_HEADER_LEN> header) {
  // Each byte is widened to 32 bits before shifting; a plain uint8_t would promote to signed int,
  // which a top byte of 0x80 or more does not fit.
  return (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
         (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
}

asio::awaitable<Result<std::string, FrameEnd>> read_frame(asio::ip::tcp::socket& stream,
                                                          FrameReadRules rules) {
  std::array<std::uint8_t, FRAME_HEADER_LEN> header{};
  {
    // The header must meet both limits, so the earlier one counts. The enclosing scope ends this
    // deadline before the payload's own is set.
    SocketDeadline deadline(stream, std::min(rules.length_by, rules.frame_by));
    auto [error, n] = co_await asio::async_read(stream, asio::buffer(header), use_tuple);
    // Asked before the error, because a cancelled read also reports an error and would otherwise
    // pass for a closed stream.
    if (deadline.expired()) co_return make_err(FrameEnd::timed_out);
    if (error) co_return make_err(FrameEnd::stream_closed);
  }
  const std::uint32_t length = decode_frame_length(header);
  if (!frame_length_acceptable(length)) co_return make_err(FrameEnd::bad_length);

  Clock::time_point payload_by = rules.frame_by;
  if (rules.limits != nullptr)
    payload_by = std::min(payload_by, Clock::now() + payload_deadline(*rules.limits, length));
  std::optional<FrameReservation> held;
  if (rules.budget != nullptr) {
    // Waiting for room uses up the same time as reading the payload, since both end at payload_by.
    held = co_await reserve(*rules.budget, length, payload_by);
    if (!held) co_return make_err(FrameEnd::over_budget);
  }
  SocketDeadline deadline(stream, payload_by);
  std::string payload;
  const bool complete = co_await read_payload(stream, payload, length);
  if (deadline.expired()) co_return make_err(FrameEnd::timed_out);
  if (!complete) co_return make_err(FrameEnd::stream_closed);
  co_return payload;
}

asio::awaitable<boost::system::error_code> write_frame(asio::ip::tcp::socket& stream,
                                                       std::string_view payload,
                                                       Clock::time_point by) {
  if (payload.size() > std::numeric_limits<std::uint32_t>::max())
    co_return make_error_code(asio::error::message_size);
  const auto header = encode_frame_length(static_cast<std::uint32_t>(payload.size()));
  // The buffers only point at the header and payload. The header lives in the coroutine frame, but
  // the caller must keep the payload's bytes alive until the write completes.
  const std::array<asio::const_buffer, 2> pieces{asio::buffer(header),
                                                 asio::buffer(payload.data(), payload.size())};
  SocketDeadline deadline(stream, by);
  auto [error, n] = co_await asio::async_write(stream, pieces, use_tuple);
  if (deadline.expired()) co_return make_error_code(asio::error::timed_out);
  co_return error;
}

}  // namespace rilo::p2p
