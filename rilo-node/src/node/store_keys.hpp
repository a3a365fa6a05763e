// The chain store's key layout, the whole of it:
//   "block:" + height as 8 big-endian bytes (14 bytes)  ->  compact JSON of the Block
//   "meta:state"                                         ->  compact JSON of the ChainState
// Big-endian heights make block keys sort by height.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rilo::node {

inline constexpr std::string_view BLOCK_KEY_PREFIX = "block:";
inline constexpr std::string_view STATE_KEY = "meta:state";

inline std::string block_key(std::uint64_t height) {
  std::string key(BLOCK_KEY_PREFIX);
  for (int shift = 56; shift >= 0; shift -= 8)
    key.push_back(static_cast<char>((height >> shift) & 0xff));
  return key;
}

}  // namespace rilo::node
