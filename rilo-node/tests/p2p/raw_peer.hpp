// RawPeer: the far end of a peer connection in tests. It reads frames in the background into
// a queue and lets a test coroutine wait for the next message, for silence, or for the end of
// the stream, each with a time bound. Runs on the io_context of the socket it is given.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "p2p/frame.hpp"
#include "p2p/message.hpp"

namespace rilo::p2p::testing {

// Message builders. GCC 12 destroys an aggregate temporary twice when it is built inside a
// co_await expression, so test coroutines get their messages from these functions instead.
inline P2pMessage hello_message(std::uint64_t chain_id, std::uint64_t height, std::string tip) {
  return Hello{chain_id, height, std::move(tip)};
}
inline P2pMessage get_blocks_message(std::uint64_t from) {
  return GetBlocks{from};
}
inline P2pMessage blocks_message(std::vector<state::Block> blocks) {
  return Blocks{std::move(blocks)};
}
inline P2pMessage new_block_message(state::Block block) {
  return NewBlock{std::move(block)};
}
inline P2pMessage new_tx_message(wire::SignedTransaction tx) {
  return NewTx{std::move(tx)};
}

class RawPeer : public std::enable_shared_from_this<RawPeer> {
 public:
  using tcp = boost::asio::ip::tcp;
  using ms = std::chrono::milliseconds;

  static std::shared_ptr<RawPeer> start(tcp::socket socket) {
    auto peer = std::shared_ptr<RawPeer>(new RawPeer(std::move(socket)));
    boost::asio::co_spawn(peer->socket_.get_executor(), peer->read_loop(peer),
                          boost::asio::detached);
    return peer;
  }

  tcp::socket& socket() { return socket_; }

  boost::asio::awaitable<void> send(P2pMessage m) { co_await send_text(write_message(m)); }
  boost::asio::awaitable<void> send_text(std::string payload) {
    auto error = co_await write_frame(socket_, payload);
    EXPECT_FALSE(error) << error.message();
  }
  boost::asio::awaitable<void> send_bytes(std::string bytes) {
    co_await boost::asio::async_write(socket_, boost::asio::buffer(bytes),
                                      boost::asio::as_tuple(boost::asio::use_awaitable));
  }

  // The next readable message, or nothing when the stream ended or `limit` passed first.
  boost::asio::awaitable<std::optional<P2pMessage>> next(ms limit = ms(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (frames_.empty() && !ended_ && std::chrono::steady_clock::now() < deadline) {
      signal_.expires_at(deadline);
      co_await signal_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    }
    if (frames_.empty()) co_return std::nullopt;
    auto text = std::move(frames_.front());
    frames_.pop_front();
    auto m = read_message(text);
    EXPECT_TRUE(m.ok()) << text;
    if (!m) co_return std::nullopt;
    co_return std::move(*m);
  }

  // The next message, which must be of kind T.
  template <typename T>
  boost::asio::awaitable<std::optional<T>> expect(ms limit = ms(5000)) {
    auto m = co_await next(limit);
    if (!m) {
      ADD_FAILURE() << "no message";
      co_return std::nullopt;
    }
    if (!std::holds_alternative<T>(*m)) {
      ADD_FAILURE() << "unexpected " << write_message(*m);
      co_return std::nullopt;
    }
    co_return std::get<T>(std::move(*m));
  }

  // Whether the next message is of kind T (a plain value, safe to test inside co_await).
  template <typename T>
  boost::asio::awaitable<bool> receives(ms limit = ms(5000)) {
    auto m = co_await expect<T>(limit);
    co_return m.has_value();
  }

  // Whether a message of kind T is among the next `within`, passing over the node's own
  // "GetBlocks" requests (it pulls from a peer that offered it blocks it could not place).
  template <typename T>
  boost::asio::awaitable<bool> receives_past_requests(int within = 4, ms limit = ms(5000)) {
    for (int i = 0; i < within; ++i) {
      auto m = co_await next(limit);
      if (!m) co_return false;
      if (std::holds_alternative<T>(*m)) co_return true;
      if (!std::holds_alternative<GetBlocks>(*m)) {
        ADD_FAILURE() << "unexpected " << write_message(*m);
        co_return false;
      }
    }
    co_return false;
  }

  // True when nothing arrives for `quiet` (the stream may stay open).
  boost::asio::awaitable<bool> silent_for(ms quiet) {
    auto m = co_await next(quiet);
    if (m) ADD_FAILURE() << "unexpected " << write_message(*m);
    co_return !m.has_value();
  }

  // True when the far side closed the stream within `limit` (queued frames are discarded).
  boost::asio::awaitable<bool> closed_within(ms limit = ms(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) {
      frames_.clear();
      signal_.expires_at(deadline);
      co_await signal_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    }
    co_return ended_;
  }

  void close() {
    boost::system::error_code ignored;
    socket_.close(ignored);
  }

 private:
  explicit RawPeer(tcp::socket socket)
      : socket_(std::move(socket)), signal_(socket_.get_executor()) {}

  boost::asio::awaitable<void> read_loop(std::shared_ptr<RawPeer> self) {
    for (;;) {
      auto frame = co_await read_frame(socket_);
      if (!frame) break;
      frames_.push_back(std::move(*frame));
      signal_.cancel();
    }
    ended_ = true;
    signal_.cancel();
    (void)self;
  }

  tcp::socket socket_;
  boost::asio::steady_timer signal_;
  std::deque<std::string> frames_;
  bool ended_ = false;
};

}  // namespace rilo::p2p::testing
