/*
 * Counts inbound connections in total and per address under one mutex; try_take raises both counts
 * and the slot's destructor lowers them.
 */
#include "p2p/inbound_slots.hpp"

namespace rilo::p2p {

InboundSlot::~InboundSlot() {
  // A moved-from slot has a null pointer and gives nothing back.
  if (slots_) slots_->give_back(address_);
}

std::optional<InboundSlot> InboundSlots::try_take(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (total_ >= max_total_) return std::nullopt;
  auto& from_address = per_address_[address];
  if (from_address >= max_per_address_) {
    // The lookup above created this entry; with a per-address cap of 0 it would stay behind at
    // zero.
    if (from_address == 0) per_address_.erase(address);
    return std::nullopt;
  }
  ++from_address;
  ++total_;
  return InboundSlot(shared_from_this(), address);
}

std::size_t InboundSlots::in_use() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void InboundSlots::give_back(const std::string& address) {
  std::lock_guard lock(mutex_);
  --total_;
  const auto it = per_address_.find(address);
  // Addresses without connections are dropped, so the map holds only those in use.
  if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

}  // namespace rilo::p2p
