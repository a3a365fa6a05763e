// Compact and sorted-member JSON writers.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rilo/wire/json.hpp"
#include "wire/byte_words.hpp"

namespace rilo::wire::json {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Bytes from 0x7f up need no escape, so multi-byte UTF-8 characters are copied through unchanged.
bool needs_escape(unsigned char c) {
  return c < 0x20 || c == '"' || c == '\\';
}

// Whether any byte of `w` needs an escape.
bool may_need_escape(std::uint64_t w) {
  using namespace byte_words;
  return has_byte_below(w, 0x20) || has_byte(w, '"') || has_byte(w, '\\');
}

// The eight bytes of `s` from `i` on, as one word.
std::uint64_t word_at(std::string_view s, std::size_t i) {
  // Copied with memcpy because `s` may start at any alignment. The caller makes sure that i + 8
  // does not pass the end.
  std::uint64_t w;
  std::memcpy(&w, s.data() + i, sizeof w);
  return w;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      const char seq[6] = {'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 0xf]};
      out.append(seq, sizeof seq);
    }
  }
}

// Length of the escape append_escape writes for `c`.
std::size_t escape_size(unsigned char c) {
  // Has to list the same short escapes as append_escape, or quoted_size would no longer match what
  // append_quoted writes.
  switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t':
      return 2;
    default:
      return 6;
  }
}

// Declared ahead because values and objects write each other recursively. `Sorted` is passed down,
// so nested objects follow the same order rule.
template <bool Sorted>
void write_value(const Value& v, std::string& out);

template <bool Sorted>
void write_member(const Member& m, std::string& out) {
  append_quoted(out, m.name);
  out += ':';
  write_value<Sorted>(m.value, out);
}

template <bool Sorted>
void write_object(const Object& members, std::string& out) {
  out += '{';
  if constexpr (Sorted) {
    // Sorts pointers, which leaves the const members in place and copies no names or values.
    std::vector<const Member*> order;
    order.reserve(members.size());
    for (const Member& m : members) order.push_back(&m);
    // Names compare byte by byte, so "B" comes before "a". The stable sort keeps members with
    // equal names in their stored order, which makes the output predictable.
    std::stable_sort(order.begin(), order.end(),
                     [](const Member* a, const Member* b) { return a->name < b->name; });
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i != 0) out += ',';
      write_member<Sorted>(*order[i], out);
    }
  } else {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i != 0) out += ',';
      write_member<Sorted>(members[i], out);
    }
  }
  out += '}';
}

template <bool Sorted>
void write_value(const Value& v, std::string& out) {
  switch (v.type()) {
    case Value::Type::Null:
      out += "null";
      return;
    case Value::Type::Bool:
      out += v.as_bool() ? "true" : "false";
      return;
    case Value::Type::Number:
      // The stored text goes out as it is, so integers longer than 64 bits keep all their digits.
      out += v.number_text();
      return;
    case Value::Type::String:
      append_quoted(out, v.as_string());
      return;
    case Value::Type::Array: {
      out += '[';
      const Array& elements = v.as_array();
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i != 0) out += ',';
        write_value<Sorted>(elements[i], out);
      }
      out += ']';
      return;
    }
    case Value::Type::Object:
      write_object<Sorted>(v.as_object(), out);
      return;
  }
}

}  // namespace

// Copies unescaped stretches in one append each. `run_start` marks the first byte not yet written,
// and `i` runs ahead of it.
void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < s.size();) {
    // Eight bytes at a time through the long runs of hex that need no escape.
    if (i + 8 <= s.size() && !may_need_escape(word_at(s, i))) {
      i += 8;
      continue;
    }
    // Reached for the last bytes or when the word holds an escape. It advances a single byte,
    // after which the word test is tried again from the new position.
    const auto c = static_cast<unsigned char>(s[i++]);
    if (!needs_escape(c)) continue;
    // `i` is already past the escaped byte, hence the 1. For ab"c the quote is met with i = 3: two
    // bytes are copied, the escape is added, and the next run starts at 3.
    out.append(s.data() + run_start, i - 1 - run_start);
    append_escape(out, c);
    run_start = i;
  }
  out.append(s.data() + run_start, s.size() - run_start);
  out += '"';
}

void append_u64(std::string& out, std::uint64_t v) {
  // 2^64 - 1 has 20 digits, so the buffer fits every value. Digits are filled in from the end, as
  // the division yields the last one first.
  char buf[20];
  char* first = buf + sizeof buf;
  // The body runs once before the test, so that 0 is written as "0" and not as nothing.
  do {
    *--first = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(first, buf + sizeof buf);
}

// Bytes the escapes of `s` add to it.
std::size_t escape_growth(std::string_view s) {
  std::size_t growth = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_escape(c)) growth += escape_size(c) - 1;
  }
  return growth;
}

std::size_t quoted_size(std::string_view s) {
  // The 2 is for the enclosing quotes. For a"b the result is 3 + 2 + 1 = 6, exactly what
  // append_quoted writes.
  std::size_t size = s.size() + 2;
  // Eight bytes at a time: keys and signatures are long runs of hex that need none.
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    if (may_need_escape(word_at(s, i))) size += escape_growth(s.substr(i, 8));
  }
  // Covers the up to seven bytes after the last full word; for 20 bytes the loop stops at 16 and 4
  // remain.
  return size + escape_growth(s.substr(i));
}

std::size_t u64_size(std::uint64_t v) {
  // Starts at 1 so that 0 counts as one digit, in step with append_u64.
  std::size_t digits = 1;
  while (v >= 10) {
    v /= 10;
    ++digits;
  }
  return digits;
}

// Members keep their stored order, and the text is appended to whatever `out` already holds.
void write_compact(const Value& v, std::string& out) {
  write_value<false>(v, out);
}

std::string to_compact(const Value& v) {
  std::string out;
  write_compact(v, out);
  return out;
}

// Sorts members at every nesting level, while array elements keep their order. Two values that
// differ only in member order therefore give the same text, provided no name repeats within an
// object.
void write_sorted(const Value& v, std::string& out) {
  write_value<true>(v, out);
}

std::string to_sorted(const Value& v) {
  std::string out;
  write_sorted(v, out);
  return out;
}

}  // namespace rilo::wire::json
