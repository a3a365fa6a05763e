// The limits a node puts on its peers: how many may connect, how long a frame may take to
// arrive or to be sent, how many frame bytes may be in flight and when misbehaviour earns a
// temporary ban. Tests inject short values; the node uses the defaults unless an option
// changes them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace rilo::p2p {

struct PeerLimits {
  // Inbound connections at once, and from one remote address.
  std::size_t max_inbound = 64;
  std::size_t max_per_address = 8;
  // A connection's first complete frame must arrive this soon after it opened.
  std::chrono::milliseconds first_frame_deadline = std::chrono::seconds(30);
  // After that, the length of the next frame must begin arriving within this quiet spell.
  std::chrono::milliseconds idle_limit = std::chrono::minutes(10);
  // Our own greeting is sent again this often, so quiet but honest links stay open.
  std::chrono::milliseconds hello_repeat = std::chrono::seconds(60);
  // A payload of L bytes must arrive within payload_base_deadline + L / payload_min_rate.
  std::chrono::milliseconds payload_base_deadline = std::chrono::seconds(10);
  std::size_t payload_min_rate = 64 * 1024;  // bytes per second
  // A frame of L bytes we send must be taken by the peer within write_base_deadline +
  // L / write_min_rate, so a peer that does not read cannot hold a connection and its answer.
  std::chrono::milliseconds write_base_deadline = std::chrono::seconds(10);
  std::size_t write_min_rate = 64 * 1024;  // bytes per second
  // Announced payload bytes being read at once, over all connections.
  std::size_t frame_bytes_in_flight = std::size_t{256} << 20;
  // A remote address whose score reaches ban_score is refused for ban_time; 0 never bans.
  std::uint32_t ban_score = 100;
  std::chrono::milliseconds ban_time = std::chrono::minutes(10);

  bool operator==(const PeerLimits&) const = default;
};

// How long a payload of `length` bytes may take to arrive under `limits`.
std::chrono::milliseconds payload_deadline(const PeerLimits& limits, std::uint32_t length);
// How long a frame with a payload of `length` bytes may take to be written under `limits`.
std::chrono::milliseconds write_deadline(const PeerLimits& limits, std::size_t length);

}  // namespace rilo::p2p
