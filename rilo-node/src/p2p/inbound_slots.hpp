#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace rilo::p2p {

class InboundSlots;

// One inbound connection counted against the caps; released when destroyed.
class InboundSlot {
 public:
  InboundSlot(std::shared_ptr<InboundSlots> slots, std::string address)
      : slots_(std::move(slots)), address_(std::move(address)) {}
  InboundSlot(InboundSlot&&) noexcept = default;
  InboundSlot& operator=(InboundSlot&&) = delete;
  InboundSlot(const InboundSlot&) = delete;
  InboundSlot& operator=(const InboundSlot&) = delete;
  ~InboundSlot();

 private:
  std::shared_ptr<InboundSlots> slots_;
  std::string address_;
};

// The inbound connection caps: at most `max_total` at once and `max_per_address` from one
// remote address. Thread-safe.
class InboundSlots : public std::enable_shared_from_this<InboundSlots> {
 public:
  InboundSlots(std::size_t max_total, std::size_t max_per_address)
      : max_total_(max_total), max_per_address_(max_per_address) {}

  // A slot for a connection from `address`; nothing (and nothing counted) when either cap is
  // reached. Must be held by a shared_ptr.
  std::optional<InboundSlot> try_take(const std::string& address);
  std::size_t in_use() const;

 private:
  friend class InboundSlot;
  void give_back(const std::string& address);

  const std::size_t max_total_;
  const std::size_t max_per_address_;
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::map<std::string, std::size_t> per_address_;
};

}  // namespace rilo::p2p
