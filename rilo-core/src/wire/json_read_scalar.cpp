// Scalar readers and the reader descriptions.
#include "rilo/wire/json_read.hpp"

namespace rilo::wire::json {
namespace {

// The limit is split into its leading digits and its last digit so that integer_value can test for
// overflow before it multiplies.
constexpr u128 U128_MAX_TENTH = U128_MAX / 10;
constexpr unsigned U128_MAX_LAST_DIGIT = static_cast<unsigned>(U128_MAX % 10);

// Reads a non-negative JSON integer's digits; false when the text is not one or exceeds `max`.
bool integer_value(const std::string& text, u128 max, u128& out) {
  if (text.empty()) return false;
  u128 value = 0;
  for (char c : text) {
    // A minus sign fails here as well, so "-1" is refused as a value and not as a type.
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before the multiplication, since unsigned arithmetic would wrap silently. At exactly
    // a tenth of the limit, the next digit decides.
    if (value > U128_MAX_TENTH || (value == U128_MAX_TENTH && digit > U128_MAX_LAST_DIGIT)) {
      return false;
    }
    value = value * 10 + digit;
  }
  // `max` is applied to the finished number, and `out` is written only on success.
  if (value > max) return false;
  out = value;
  return true;
}

// The common path of the unsigned readers: type check, then range check.
Result<u128, std::string> read_unsigned(const Value& v, u128 max, std::string_view expected) {
  // Text with a fraction or an exponent is a type error even when its value is whole: 1e3 gives
  // "invalid type: floating point `1e3`, expected u64".
  if (!v.is_number() || !is_integer_text(v.number_text()))
    return make_err(invalid_type(v, expected));
  u128 value = 0;
  // Integer text that is negative or too large ends here: -1 gives "invalid value: integer `-1`,
  // expected u64".
  if (!integer_value(v.number_text(), max, value)) return make_err(invalid_value(v, expected));
  return value;
}

std::string with_expected(std::string_view head, const Value& got, std::string_view expected) {
  std::string out(head);
  out += describe(got);
  out += ", expected ";
  out += expected;
  return out;
}

// `head` has to bring the opening backtick; only the closing one is added here.
std::string with_name(std::string_view head, std::string_view name) {
  std::string out(head);
  out += name;
  out += '`';
  return out;
}

}  // namespace

Result<std::uint64_t, std::string> read_u64(const Value& v) {
  auto r = read_unsigned(v, UINT64_MAX, "u64");
  if (!r) return make_err(std::move(r).error());
  // The cast loses nothing, because read_unsigned has already refused values above UINT64_MAX.
  return static_cast<std::uint64_t>(*r);
}

Result<std::uint32_t, std::string> read_u32(const Value& v) {
  auto r = read_unsigned(v, UINT32_MAX, "u32");
  if (!r) return make_err(std::move(r).error());
  return static_cast<std::uint32_t>(*r);
}

Result<u128, std::string> read_u128(const Value& v) {
  return read_unsigned(v, U128_MAX, "u128");
}

// The view points into the string held by `v`, so it must not be used after `v` is changed or
// destroyed. read_string returns a copy instead.
Result<std::string_view, std::string> read_string_view(const Value& v) {
  if (!v.is_string()) return make_err(invalid_type(v, "a string"));
  return std::string_view(v.as_string());
}

Result<std::string, std::string> read_string(const Value& v) {
  if (!v.is_string()) return make_err(invalid_type(v, "a string"));
  return v.as_string();
}

Result<bool, std::string> read_bool(const Value& v) {
  if (!v.is_bool()) return make_err(invalid_type(v, "a boolean"));
  return v.as_bool();
}

std::string missing_field(std::string_view name) {
  return with_name("missing field `", name);
}

std::string duplicate_field(std::string_view name) {
  return with_name("duplicate field `", name);
}

std::string unknown_variant(std::string_view got, std::span<const std::string_view> names) {
  std::string out = with_name("unknown variant `", got);
  if (names.empty()) return out + ", there are no variants";
  // The wording depends on the count: "expected `a`" for one name, "expected `a` or `b`" for two,
  // "expected one of `a`, `b`, `c`" from three on.
  out += names.size() <= 2 ? ", expected " : ", expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += names.size() == 2 ? " or " : ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

std::string invalid_type(const Value& got, std::string_view expected) {
  return with_expected("invalid type: ", got, expected);
}

std::string invalid_value(const Value& got, std::string_view expected) {
  return with_expected("invalid value: ", got, expected);
}

// `expected` is a finished phrase, such as the one struct_expectation builds, and is appended
// unchanged.
std::string invalid_length(std::size_t got, std::string_view expected) {
  std::string out = "invalid length ";
  append_u64(out, got);
  out += ", expected ";
  out += expected;
  return out;
}

}  // namespace rilo::wire::json
