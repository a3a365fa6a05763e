#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

namespace rilo::p2p {

class FrameBudget;

// Bytes held out of a FrameBudget until this is destroyed (or moved from).
class FrameReservation {
 public:
  FrameReservation(FrameReservation&& other) noexcept;
  FrameReservation& operator=(FrameReservation&& other) noexcept;
  FrameReservation(const FrameReservation&) = delete;
  FrameReservation& operator=(const FrameReservation&) = delete;
  ~FrameReservation();

 private:
  friend class FrameBudget;
  FrameReservation(FrameBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
  void release();

  FrameBudget* budget_;
  std::size_t bytes_;
};

// The frame payload bytes that may be in flight at once over all connections. Thread-safe;
// it must outlive its reservations.
class FrameBudget {
 public:
  explicit FrameBudget(std::size_t capacity) : capacity_(capacity) {}

  // Holds `bytes` until the reservation ends; nothing (and nothing held) when they do not
  // fit beside what is already reserved.
  std::optional<FrameReservation> try_reserve(std::size_t bytes);
  std::size_t in_use() const { return used_.load(); }
  std::size_t capacity() const { return capacity_; }

 private:
  friend class FrameReservation;
  const std::size_t capacity_;
  std::atomic<std::size_t> used_{0};
};

}  // namespace rilo::p2p
