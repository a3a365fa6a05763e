// Internal: writes the fields of a hashed or signed byte layout into a buffer sized in advance
// (unsigned big-endian integers, raw bytes). The caller sizes the buffer exactly; the writer
// never grows it, so building a layout costs one allocation.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "rilo/common/types.hpp"

namespace rilo::wire::detail {

class PreimageWriter {
 public:
  explicit PreimageWriter(std::span<std::uint8_t> out) : at_(out.data()) {}

  void bytes(ByteView b) {
    if (!b.empty()) std::memcpy(at_, b.data(), b.size());
    at_ += b.size();
  }
  void text(std::string_view s) {
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void u8(std::uint8_t v) { *at_++ = v; }
  void u32(std::uint32_t v) { be(v, 4); }
  void u64(std::uint64_t v) { be(v, 8); }
  void u128(rilo::u128 v) { be(v, 16); }

 private:
  template <typename T>
  void be(T v, int len) {
    for (int i = len - 1; i >= 0; --i) {
      at_[i] = static_cast<std::uint8_t>(v);
      v >>= 8;
    }
    at_ += len;
  }

  std::uint8_t* at_;
};

}  // namespace rilo::wire::detail
