/*
 * Converts between decimal text and unsigned integers of up to 128 bits. Parsing checks the
 * characters first, then accumulates with an overflow test before each multiplication; the 64-bit
 * parser narrows the 128-bit result. Writing fills a small stack buffer from its end, splitting
 * wide values into 19-digit chunks so that the digit loops work on 64-bit numbers.
 */
#include "rilo/wire/decimal.hpp"

namespace rilo::wire {
namespace {

constexpr u128 MAX_TENTH = U128_MAX / 10;
constexpr unsigned MAX_LAST_DIGIT = static_cast<unsigned>(U128_MAX % 10);
// The largest power of ten that fits in 64 bits, so a remainder by it fits as well.
constexpr std::uint64_t TEN_POW_19 = 10'000'000'000'000'000'000ULL;

// Writes the decimal digits of v ending just before `end`; returns the first digit.
char* write_u64_backwards(std::uint64_t v, char* end) {
  // The body runs before the test, so that 0 still writes one digit.
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// Exactly 19 digits, zero padded (the lower chunks of a u128).
char* write_19_digits_backwards(std::uint64_t v, char* end) {
  for (int i = 0; i < 19; ++i) {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return end;
}

}  // namespace

// Every character is checked before the value, so a non-digit anywhere wins over an overflow.
Result<u128, std::string> parse_u128_decimal(std::string_view text) {
  if (text.empty()) return make_err(std::string("cannot parse integer from empty string"));
  if (text.front() == '+') text.remove_prefix(1);
  // A lone plus sign ends here. "+5" reads as 5, while a minus sign fails the digit check below.
  if (text.empty()) return make_err(std::string("invalid digit found in string"));
  for (char c : text) {
    if (c < '0' || c > '9') return make_err(std::string("invalid digit found in string"));
  }
  u128 value = 0;
  for (char c : text) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before the multiplication, which would otherwise wrap. The maximum ends in 5, so with
    // value at MAX_TENTH a digit of 5 is accepted and 6 is refused.
    if (value > MAX_TENTH || (value == MAX_TENTH && digit > MAX_LAST_DIGIT)) {
      return make_err(std::string("number too large to fit in target type"));
    }
    value = value * 10 + digit;
  }
  return value;
}

Result<std::uint64_t, std::string> parse_u64_decimal(std::string_view text) {
  auto wide = parse_u128_decimal(text);
  if (!wide) return make_err(std::move(wide).error());
  if (*wide > UINT64_MAX) return make_err(std::string("number too large to fit in target type"));
  return static_cast<std::uint64_t>(*wide);
}

void append_u128(std::string& out, u128 v) {
  // The largest u128 has 39 digits, and no terminator is written.
  char buf[40];
  char* const end = buf + sizeof buf;
  char* first;
  if (v <= UINT64_MAX) {
    first = write_u64_backwards(static_cast<std::uint64_t>(v), end);
  } else {
    const auto low = static_cast<std::uint64_t>(v % TEN_POW_19);
    v /= TEN_POW_19;
    // The padding matters: 2 * 10^19 splits into low 0 and v 2, and low must still fill nineteen
    // zeros behind the 2.
    first = write_19_digits_backwards(low, end);
    if (v <= UINT64_MAX) {
      first = write_u64_backwards(static_cast<std::uint64_t>(v), first);
    } else {
      const auto mid = static_cast<std::uint64_t>(v % TEN_POW_19);
      first = write_19_digits_backwards(mid, first);
      // The top chunk is at most 3, since 2^128 is below 4 * 10^38.
      first = write_u64_backwards(static_cast<std::uint64_t>(v / TEN_POW_19), first);
    }
  }
  out.append(first, end);
}

std::string format_u128(u128 v) {
  std::string out;
  append_u128(out, v);
  return out;
}

}  // namespace rilo::wire
