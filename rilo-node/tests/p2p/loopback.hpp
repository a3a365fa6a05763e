// Test helpers: a connected pair of loopback TCP sockets, and running a coroutine to its end
// on an io_context with a time bound.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// Fatal checks inside test coroutines, where the ASSERT_* macros' plain return is not allowed.
#define CO_ASSERT_TRUE(cond)              \
  if (!(cond)) {                          \
    ADD_FAILURE() << "failed: " << #cond; \
    co_return;                            \
  }
#define CO_ASSERT_EQ(a, b) \
  if (!((a) == (b))) {     \
    EXPECT_EQ(a, b);       \
    co_return;             \
  }

namespace rilo::p2p::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

struct SocketPair {
  tcp::socket a;
  tcp::socket b;
};

inline SocketPair connected_pair(asio::io_context& io) {
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  tcp::socket a(io);
  a.connect(acceptor.local_endpoint());
  tcp::socket b = acceptor.accept();
  return {std::move(a), std::move(b)};
}

// The smallest socket buffers the kernel allows on both ends, so that a side that stops
// reading stalls the other's writes after a few KiB instead of megabytes.
inline SocketPair stalling_pair(asio::io_context& io) {
  SocketPair pair = connected_pair(io);
  for (tcp::socket* s : {&pair.a, &pair.b}) {
    s->set_option(asio::socket_base::send_buffer_size(4096));
    s->set_option(asio::socket_base::receive_buffer_size(4096));
  }
  return pair;
}

// Runs `io` until `task` finishes (then stops it) or `limit` passes; returns the task's value,
// or nothing when it did not finish in time. Other tasks on `io` are left suspended.
template <typename T>
std::optional<T> run_bounded(asio::io_context& io, asio::awaitable<T> task,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  std::optional<T> result;
  auto store = [](asio::awaitable<T> t, std::optional<T>& out) -> asio::awaitable<void> {
    out.emplace(co_await std::move(t));
  };
  asio::co_spawn(io, store(std::move(task), result), [&io](std::exception_ptr error) {
    io.stop();
    if (error) std::rethrow_exception(error);
  });
  io.restart();
  io.run_for(limit);
  return result;
}

// Runs a test body (a coroutine returning nothing) the same way; true when it finished in time.
inline bool run_body_bounded(asio::io_context& io, std::function<asio::awaitable<void>()> body,
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto wrapped = [](std::function<asio::awaitable<void>()> b) -> asio::awaitable<bool> {
    co_await b();
    co_return true;
  };
  return run_bounded(io, wrapped(std::move(body)), limit).has_value();
}

}  // namespace rilo::p2p::testing
