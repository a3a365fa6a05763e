/*
 * Encodes bytes as lowercase hex and decodes hex of either case, with an optional 0x prefix.
 * decode_hex looks each digit up in a table built at compile time from digit_value and, at the
 * first bad digit, returns a message that shows it through quoted_char. decode_hex32 also demands
 * exactly 32 bytes and wraps both kinds of failure in a WireError.
 */
#include "rilo/wire/hex.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace rilo::wire {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

constexpr int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte as a quoted character, escaped so that the message stays printable UTF-8: a byte
// is read as the code point of the same value (as a Latin-1 reader would).
std::string quoted_char(unsigned char c) {
  std::string out = "'";
  switch (c) {
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\0':
      out += "\\0";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\'':
      out += "\\'";
      break;
    default:
      if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xad) {
        char buf[12];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        out += buf;
      } else if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // Two-byte UTF-8 for 0x80 and above: 0xe9 becomes 0xc3 0xa9.
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
      }
  }
  out += '\'';
  return out;
}

}  // namespace

std::string to_hex(ByteView bytes) {
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = HEX_DIGITS[bytes[i] >> 4];
    out[2 * i + 1] = HEX_DIGITS[bytes[i] & 0x0f];
  }
  return out;
}

Result<Bytes, std::string> decode_hex(std::string_view text) {
  if (text.size() >= 2 && text.substr(0, 2) == "0x") text.remove_prefix(2);
  // The length is checked before the digits, so "0xzzz" reports the odd count and not the z. An
  // empty text or a bare "0x" passes and decodes to no bytes.
  if (text.size() % 2 != 0) return make_err(std::string("Odd number of digits"));
  // Signatures and keys are thousands of digits: a table lookup per digit, one branch a byte.
  static constexpr auto DIGITS = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
      const int v = digit_value(static_cast<unsigned char>(c));
      table[c] = v < 0 ? 0xff : static_cast<std::uint8_t>(v);
    }
    return table;
  }();
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto hi_char = static_cast<unsigned char>(text[2 * i]);
    const auto lo_char = static_cast<unsigned char>(text[2 * i + 1]);
    const std::uint8_t hi = DIGITS[hi_char];
    const std::uint8_t lo = DIGITS[lo_char];
    // A valid digit uses just the low four bits and 0xff marks the rest, so one test on the
    // combined value covers both digits.
    if ((hi | lo) > 0x0f) {
      const bool hi_bad = hi > 0x0f;
      // When both digits are bad the first is reported. Positions count from after the prefix, so
      // "0x1g" names position 1.
      const std::size_t at = hi_bad ? 2 * i : 2 * i + 1;
      return make_err("Invalid character " + quoted_char(hi_bad ? hi_char : lo_char) +
                      " at position " + std::to_string(at));
    }
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

Result<Hash32, WireError> decode_hex32(std::string_view text) {
  auto bytes = decode_hex(text);
  if (!bytes) return make_err(WireError::invalid_hex(std::move(bytes).error()));
  if (bytes->size() != 32) {
    return make_err(
        WireError::invalid_hex("expected 32 bytes, got " + std::to_string(bytes->size())));
  }
  Hash32 out;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace rilo::wire
