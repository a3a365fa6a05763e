// Bech32m strings (BIP-350): a human-readable part, the separator "1", data as 5-bit values
// written in the Bech32 alphabet, and a six-character checksum with the final constant
// 0x2bc830a3. Pure functions.
//   bech32m_encode   lower-case text of hrp + values; refuses (with a description) an hrp that
//                    is not 1 to 83 printable ASCII characters or holds upper case, a value of
//                    32 or more, or a result longer than 1023 characters.
//   bech32m_decode   the hrp exactly as written and the data values without the checksum.
//                    Faults in this order: Parse (no separator — the last "1" —, a data
//                    character outside the alphabet, upper and lower case mixed anywhere, an
//                    hrp not 1 to 83 printable ASCII characters), then Checksum (text longer
//                    than 1023 characters, fewer than six characters after the separator, a
//                    checksum that does not verify as Bech32m; a Bech32 checksum does not).
//                    Either case is accepted; the checksum is over the lower-case form.
//   to_five_bit      bytes regrouped into 5-bit values, most significant bit first, the last
//                    value filled up with zero bits.
//   from_five_bit    5-bit values regrouped into bytes; fewer than 8 leftover bits at the end
//                    are dropped without being inspected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"

namespace rilo::crypto {

struct Bech32mData {
  std::string hrp;
  std::vector<std::uint8_t> values;  // 5-bit values, checksum removed
};

enum class Bech32mFault { Parse, Checksum };

Result<std::string, std::string> bech32m_encode(std::string_view hrp,
                                                std::span<const std::uint8_t> values);
Result<Bech32mData, Bech32mFault> bech32m_decode(std::string_view text);

std::vector<std::uint8_t> to_five_bit(ByteView bytes);
Bytes from_five_bit(std::span<const std::uint8_t> values);

}  // namespace rilo::crypto
