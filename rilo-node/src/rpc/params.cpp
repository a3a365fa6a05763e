/*
 * Reads typed values out of a params object and cleans up text input. The readers share one lookup
 * and fold a missing member and a wrong type into the same empty result. Trimming decodes UTF-8
 * from both ends and stops at the first code point that is malformed or not white space, so
 * malformed bytes stay in the text.
 */
#include "rpc/params.hpp"

#include <charconv>

namespace rilo::rpc {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point starting at `pos` (a lead byte); returns its length, 0 when malformed.
std::size_t decode_at(std::string_view s, std::size_t pos, char32_t& out) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  // The high bits of the lead byte give the length. For the bytes C2 A0, C2 shifted right by 5 is
  // 6, so the length is 2; the lead leaves 2, and 2 shifted left by 6 plus 0x20 gives 0xA0, a
  // no-break space.
  std::size_t len = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
  // Refuses a stray continuation byte, and a sequence cut off by the end of the text before its
  // bytes are read.
  if (len == 0 || pos + len > s.size()) return 0;
  char32_t c = len == 1   ? lead
               : len == 2 ? (lead & 0x1F)
               : len == 3 ? (lead & 0x0F)
                          : (lead & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  out = c;
  return len;
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
  // Needs end above 0, which the trimming loop ensures. Steps back over continuation bytes to at
  // most four bytes in all, the longest UTF-8 sequence.
  std::size_t pos = end - 1;
  while (pos > 0 && end - pos < 4 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

}  // namespace

const json::Value* find_param(const json::Value& params, std::string_view name) {
  return params.is_object() ? params.find(name) : nullptr;
}

std::optional<std::string> text_param(const json::Value& params, std::string_view name) {
  const json::Value* v = find_param(params, name);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->as_string();
}

std::optional<std::uint64_t> count_param(const json::Value& params, std::string_view name) {
  const json::Value* v = find_param(params, name);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const std::string& text = v->number_text();
  std::uint64_t value = 0;
  // The whole text must be consumed: "1e3" parses as 1 but stops at the "e", so it counts as
  // absent. A minus sign or a value past 64 bits sets ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string missing_param(std::string_view name) {
  std::string out = "missing '";
  out.append(name);
  out.push_back('\'');
  return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    std::size_t len = decode_at(text, begin, c);
    if (len == 0 || !is_white_space(c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = previous_start(text, end);
    char32_t c = 0;
    // The decoded length must reach exactly to end; otherwise stray bytes follow the code point
    // and trimming stops there.
    if (start < begin || decode_at(text, start, c) != end - start || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Returns a view into the caller's text, which must outlive it. " 0xab " gives "ab", "0x0xab"
// gives "0xab", and "0x" alone gives an empty view.
std::string_view normalise_hex(std::string_view text) {
  std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.size() >= 2 && trimmed.substr(0, 2) == "0x") trimmed.remove_prefix(2);
  return trimmed;
}

}  // namespace rilo::rpc
