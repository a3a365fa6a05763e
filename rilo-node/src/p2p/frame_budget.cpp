/*
 * Accounts for payload bytes with a lock-free counter: a successful try_reserve adds to it, and
 * the returned reservation subtracts the same amount once, when destroyed or overwritten.
 */
#include "p2p/frame_budget.hpp"

#include <utility>

namespace rilo::p2p {

FrameReservation::FrameReservation(FrameReservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}

FrameReservation& FrameReservation::operator=(FrameReservation&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = other.bytes_;
  }
  return *this;
}

FrameReservation::~FrameReservation() {
  release();
}

void FrameReservation::release() {
  if (budget_ != nullptr) budget_->used_.fetch_sub(bytes_);
  // A null budget marks a reservation that holds nothing, so a second release subtracts nothing.
  budget_ = nullptr;
}

std::optional<FrameReservation> FrameBudget::try_reserve(std::size_t bytes) {
  std::size_t used = used_.load();
  do {
    // Subtracting from the capacity avoids overflow in used + bytes: with capacity 100 and 30
    // wanted, 70 in use fits and 71 does not.
    if (bytes > capacity_ || used > capacity_ - bytes) return std::nullopt;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return FrameReservation(this, bytes);
}

}  // namespace rilo::p2p
