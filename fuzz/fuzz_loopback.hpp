// The loopback endpoint of the fuzz targets that send their input over TCP: one io_context and
// one listening socket on an ephemeral port, made once per fuzzing process and reused by every
// input, so that an input costs one connection and no set-up.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace rilo::fuzz {

struct Loopback {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor{
      io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)};
};

inline Loopback& loopback() {
  static Loopback l;
  return l;
}

}  // namespace rilo::fuzz
