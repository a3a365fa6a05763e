#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "wire/byte_words.hpp"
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

// One pass over a text of the plain subset. Every step takes the place to build into, or
// nullptr to check the text only (no allocation then); either way a step that meets anything
// outside the subset answers false. Nesting is bounded by MAX_DEPTH, so recursion is too.
class PlainParser {
 public:
  explicit PlainParser(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  bool document(Value* out) {
    skip_space();
    if (!value(out, 0)) return false;
    skip_space();
    return at_ == end_;
  }

 private:
  bool at(char c) const { return at_ != end_ && *at_ == c; }
  bool at_digit() const { return at_ != end_ && *at_ >= '0' && *at_ <= '9'; }

  void skip_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // `depth`: the containers already open around this value.
  bool value(Value* out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"':
        return string_value(out);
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

  bool literal(std::string_view word, Value v, Value* out) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word)
      return false;
    at_ += word.size();
    if (out) *out = std::move(v);
    return true;
  }

  // Whether all eight bytes of `w` are plain.
  static bool plain_word(std::uint64_t w) {
    using namespace byte_words;
    return !(has_byte_below(w, 0x20) || has_byte_above(w, 0x7e) || has_byte(w, '"') ||
             has_byte(w, '\\'));
  }

  bool string(std::string* out) {
    const char* begin = ++at_;
    for (std::uint64_t w; end_ - at_ >= 8; at_ += 8) {
      std::memcpy(&w, at_, 8);
      if (!plain_word(w)) break;
    }
    while (at_ != end_ && PLAIN_STRING_BYTE[static_cast<unsigned char>(*at_)]) ++at_;
    if (!at('"')) return false;
    if (out) out->assign(begin, at_);
    ++at_;
    return true;
  }

  bool string_value(Value* out) {
    if (!out) return string(nullptr);
    std::string s;
    if (!string(&s)) return false;
    *out = Value(std::move(s));
    return true;
  }

  // Non-negative integers without fraction or exponent. Up to 64 bits they are kept as the
  // strict parser's unsigned values, whose text is the canonical one written here; longer ones
  // as their text, as the strict parser keeps them, while far too short to overflow a double.
  bool number(Value* out) {
    const char* begin = at_;
    if (!at_digit()) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_digit()) ++at_;
    }
    if (at('.') || at('e') || at('E') || at_digit()) return false;
    const std::string_view digits(begin, static_cast<std::size_t>(at_ - begin));
    if (digits.size() > MAX_PLAIN_DIGITS) return false;
    if (!out) return true;
    if (auto v = to_u64(digits)) {
      *out = Value::from_u64(*v);
    } else {
      *out = Value(NumberText{std::string(digits)});
    }
    return true;
  }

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

  // The elements of an array or the members of an object, `close` ending the list.
  template <typename Element>
  bool elements(char close, Element element) {
    ++at_;
    skip_space();
    if (!at(close)) {
      for (;;) {
        skip_space();
        if (!element()) return false;
        skip_space();
        if (!at(',')) break;
        ++at_;
      }
      if (!at(close)) return false;
    }
    ++at_;
    return true;
  }

  bool array(Value* out, std::size_t depth) {
    if (depth > MAX_DEPTH) return false;
    Array items;
    const bool ok =
        elements(']', [&] { return value(out ? &items.emplace_back() : nullptr, depth); });
    if (ok && out) *out = Value(std::move(items));
    return ok;
  }

  bool object(Value* out, std::size_t depth) {
    if (depth > MAX_DEPTH) return false;
    Object members;
    const bool ok = elements('}', [&] {
      Member* member = out ? &members.emplace_back() : nullptr;
      if (!at('"') || !string(member ? &member->name : nullptr)) return false;
      skip_space();
      if (!at(':')) return false;
      ++at_;
      skip_space();
      return value(member ? &member->value : nullptr, depth);
    });
    if (ok && out) *out = Value(std::move(members));
    return ok;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

std::optional<Value> parse_plain(std::string_view text) {
  try {
    Value root;
    if (!PlainParser(text).document(&root)) return std::nullopt;
    return root;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the strict parser gives its own answer
  }
}

}  // namespace rilo::wire::json::detail

namespace rilo::wire::json {

bool is_plain_document(std::string_view text) {
  return detail::PlainParser(text).document(nullptr);
}

}  // namespace rilo::wire::json
