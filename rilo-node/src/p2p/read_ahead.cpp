#include "p2p/read_ahead.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <utility>

namespace rilo::p2p {

namespace asio = boost::asio;

// A read begun early. The timer never expires by itself: it is cancelled when the frame is in,
// which wakes next() if it waits. Both sides run on the strand, so the frame cannot arrive
// between next()'s look at `frame` and the start of its wait.
struct ReadAhead::Early {
  explicit Early(const asio::any_io_executor& strand) : arrived(strand) {}
  asio::steady_timer arrived;
  std::optional<IncomingFrame> frame;
};

ReadAhead::ReadAhead(asio::any_io_executor strand, Read read)
    : strand_(std::move(strand)), read_(std::move(read)) {}

void ReadAhead::start() {
  if (early_) return;
  early_ = std::make_shared<Early>(strand_);
  early_->arrived.expires_at(asio::steady_timer::time_point::max());
  asio::co_spawn(
      strand_,
      [early = early_, read = read_]() -> asio::awaitable<void> {
        try {
          IncomingFrame frame = co_await read(/*first=*/false, /*early=*/true);
          early->frame = std::move(frame);
        } catch (...) {
          // What cannot be read ends the connection, as a failed read does.
          early->frame = IncomingFrame{FrameEnd::stream_closed, std::nullopt, std::nullopt};
        }
        early->arrived.cancel();
      },
      asio::detached);
}

asio::awaitable<IncomingFrame> ReadAhead::next(bool first) {
  if (!early_) {
    // Named first: GCC 12 destroys a co_await result twice when it is a constructor argument.
    IncomingFrame frame = co_await read_(first, /*early=*/false);
    co_return frame;
  }
  const std::shared_ptr<Early> early = std::exchange(early_, nullptr);
  while (!early->frame) {
    boost::system::error_code ignored;
    co_await early->arrived.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  co_return std::move(*early->frame);
}

}  // namespace rilo::p2p
