// Decimal readers: compared with a plain digit-by-digit model. The 128-bit and 64-bit
// readers agree with each other, and an accepted value formats back to its digits
// without leading zeros.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "rilo/wire/decimal.hpp"

namespace wire = rilo::wire;
using rilo::u128;

namespace {

constexpr u128 U128_MAX = ~u128{0};

// The value of the text under the reading rules, or nullopt when refused.
std::optional<u128> model(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  u128 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (v > (U128_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = rilo::fuzz::as_text(data, size);
  const std::optional<u128> expected = model(text);

  auto wide = wire::parse_u128_decimal(text);
  FUZZ_CHECK(wide.ok() == expected.has_value());
  auto narrow = wire::parse_u64_decimal(text);
  FUZZ_CHECK(narrow.ok() == (expected && *expected <= std::numeric_limits<std::uint64_t>::max()));
  if (!wide) {
    FUZZ_CHECK(!narrow.ok() && narrow.error() == wide.error());
    return 0;
  }
  FUZZ_CHECK(*wide == *expected);
  if (narrow) FUZZ_CHECK(u128{*narrow} == *wide);
  if (!narrow) FUZZ_CHECK(narrow.error() == "number too large to fit in target type");

  const std::string formatted = wire::format_u128(*wide);
  FUZZ_CHECK(!formatted.empty() && (formatted == "0" || formatted[0] != '0'));
  auto back = wire::parse_u128_decimal(formatted);
  FUZZ_CHECK(back.ok() && *back == *wide);
  std::string appended = "x";
  wire::append_u128(appended, *wide);
  FUZZ_CHECK(appended == "x" + formatted);
  return 0;
}
