// Decimal text of unsigned integers.
//
// Reading (amounts in transactions, headers and RPC parameters): an optional single
// "+", then one or more ASCII digits, leading zeros allowed, nothing else; the value
// must fit. Failure messages, in this order of checks:
//   "cannot parse integer from empty string"   the text is empty
//   "invalid digit found in string"            any other character, a lone "+", a second sign
//   "number too large to fit in target type"   the value does not fit
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"

namespace rilo::wire {

Result<u128, std::string> parse_u128_decimal(std::string_view text);
Result<std::uint64_t, std::string> parse_u64_decimal(std::string_view text);

std::string format_u128(u128 v);
void append_u128(std::string& out, u128 v);

}  // namespace rilo::wire
