#include "rilo/wire/hex.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

namespace rilo::wire {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

int digit_value(unsigned char c) {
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
  if (text.size() % 2 != 0) return make_err(std::string("Odd number of digits"));
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int v = digit_value(c);
    if (v < 0) {
      return make_err("Invalid character " + quoted_char(c) + " at position " + std::to_string(i));
    }
    out[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? v << 4 : out[i / 2] | v);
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
