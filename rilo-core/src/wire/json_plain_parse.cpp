#include <array>
#include <cstdint>
#include <limits>
#include <new>

#include "wire/json_parsers.hpp"

namespace rilo::wire::json::detail {
namespace {

// What a plain string holds as it is: printable ASCII but the quote and the backslash. An
// escape, a control character or any byte of a multi-byte character leaves the subset, so
// UTF-8 and escape rules never need checking here.
constexpr std::array<bool, 256> PLAIN_STRING_BYTE = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x7f; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return table;
}();

// Longer integer texts go to the strict parser, which knows when one overflows a double.
constexpr std::size_t MAX_PLAIN_DIGITS = 64;

class PlainParser {
 public:
  explicit PlainParser(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Value> document() {
    skip_space();
    Value root;
    if (!value(root, 0)) return std::nullopt;
    skip_space();
    if (at_ != end_) return std::nullopt;
    return root;
  }

 private:
  bool at(char c) const { return at_ != end_ && *at_ == c; }

  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // `depth`: the containers already open around this value.
  bool value(Value& out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case 't':
        return literal("true", Value(true), out);
      case 'f':
        return literal("false", Value(false), out);
      case 'n':
        return literal("null", Value(), out);
      default:
        return number(out);
    }
  }

  bool literal(std::string_view word, Value v, Value& out) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word)
      return false;
    at_ += word.size();
    out = std::move(v);
    return true;
  }

  bool string(std::string& out) {
    const char* begin = ++at_;
    while (at_ != end_ && PLAIN_STRING_BYTE[static_cast<unsigned char>(*at_)]) ++at_;
    if (!at('"')) return false;
    out.assign(begin, at_);
    ++at_;
    return true;
  }

  // Non-negative integers without fraction or exponent. Up to 64 bits they are kept as the
  // strict parser's unsigned values, whose text is the canonical one written here; longer ones
  // as their text, as the strict parser keeps them, while far too short to overflow a double.
  bool number(Value& out) {
    const char* begin = at_;
    if (at_ == end_ || !is_digit(*at_)) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && is_digit(*at_)) ++at_;
    }
    if (at('.') || at('e') || at('E') || (at_ != end_ && is_digit(*at_))) return false;
    const std::string_view digits(begin, static_cast<std::size_t>(at_ - begin));
    if (digits.size() > MAX_PLAIN_DIGITS) return false;
    if (auto v = to_u64(digits)) {
      out = Value::from_u64(*v);
    } else {
      out = Value(NumberText{std::string(digits)});
    }
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  static std::optional<std::uint64_t> to_u64(std::string_view digits) {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t v = 0;
    for (const char c : digits) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (v > (MAX - digit) / 10) return std::nullopt;
      v = v * 10 + digit;
    }
    return v;
  }

  bool array(Value& out, std::size_t depth) {
    if (depth > MAX_DEPTH) return false;
    ++at_;
    Array elements;
    skip_space();
    if (!at(']')) {
      for (;;) {
        skip_space();
        if (!value(elements.emplace_back(), depth)) return false;
        skip_space();
        if (at(',')) {
          ++at_;
          continue;
        }
        if (!at(']')) return false;
        break;
      }
    }
    ++at_;
    out = Value(std::move(elements));
    return true;
  }

  bool object(Value& out, std::size_t depth) {
    if (depth > MAX_DEPTH) return false;
    ++at_;
    Object members;
    skip_space();
    if (!at('}')) {
      for (;;) {
        skip_space();
        Member& member = members.emplace_back();
        if (!at('"') || !string(member.name)) return false;
        skip_space();
        if (!at(':')) return false;
        ++at_;
        skip_space();
        if (!value(member.value, depth)) return false;
        skip_space();
        if (at(',')) {
          ++at_;
          continue;
        }
        if (!at('}')) return false;
        break;
      }
    }
    ++at_;
    out = Value(std::move(members));
    return true;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

std::optional<Value> parse_plain(std::string_view text) {
  try {
    return PlainParser(text).document();
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the strict parser gives its own answer
  }
}

}  // namespace rilo::wire::json::detail
