// ReadAhead: the next frame of a connection, read when the reader asks for it or begun earlier,
// so that a frame (a "Blocks" answer asked for ahead) comes off the wire and is decoded while
// the previous one is still being applied. At most one read is out at a time, and messages are
// still handled one after another in the order they arrived.
//
// All calls are made on the connection's strand; a read begun early runs as a task of its own
// there and keeps what it needs alive by itself, so the reader may end at any point.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "p2p/frame.hpp"
#include "p2p/message.hpp"
#include "p2p/peer_node.hpp"
#include "rilo/common/result.hpp"

namespace rilo::p2p {

// One frame as read from a peer, and its message when the frame came whole. A "Blocks"
// answer read early may have had its blocks prepared on arrival: they are then in `prepared`,
// and the message holds none.
struct IncomingFrame {
  std::optional<FrameEnd> end;                             // why no frame came
  std::optional<Result<P2pMessage, std::string>> message;  // set when `end` is not
  std::optional<PreparedOffer> prepared;
};

class ReadAhead {
 public:
  // Reads and decodes the next frame; `first` for the connection's first frame, `early` for
  // a frame read by start().
  using Read = std::function<boost::asio::awaitable<IncomingFrame>(bool first, bool early)>;

  ReadAhead(boost::asio::any_io_executor strand, Read read);

  // Begins reading the next (not first) frame now, unless a read is already out.
  void start();
  // The next frame: the one begun by start(), once it is in, or one read now.
  boost::asio::awaitable<IncomingFrame> next(bool first);

 private:
  struct Early;
  boost::asio::any_io_executor strand_;
  Read read_;
  std::shared_ptr<Early> early_;  // the read begun by start(), until next() takes it
};

}  // namespace rilo::p2p
