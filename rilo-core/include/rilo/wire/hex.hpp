// Hex text: the one written form of hashes and byte strings, and the readers of hex fields.
//   to_hex        lowercase, two digits a byte, most significant nibble first, no prefix.
//   decode_hex    any even number of digits of either case after an optional lower-case "0x"
//                 ("0X" is not a prefix). Faults, first found wins: "Odd number of digits",
//                 then "Invalid character 'c' at position i" (i = byte position after the
//                 prefix; control and non-ASCII bytes are shown escaped, as in '\n' or '\u{80}').
//   decode_hex32  decode_hex, then exactly 32 bytes ("expected 32 bytes, got n"); the fault
//                 text is carried by WireError::InvalidHex.
// Pure functions; they never fail other than by the returned error.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/wire_error.hpp"

namespace rilo::wire {

std::string to_hex(ByteView bytes);
Result<Bytes, std::string> decode_hex(std::string_view text);
Result<Hash32, WireError> decode_hex32(std::string_view text);

}  // namespace rilo::wire
