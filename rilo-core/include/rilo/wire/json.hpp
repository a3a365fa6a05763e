// The JSON document model: values, the strict parser and the compact writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"

namespace rilo::wire::json {

inline constexpr std::size_t MAX_DEPTH = 128;

class Value;
using Array = std::vector<Value>;
struct Member;
using Object = std::vector<Member>;

// A JSON number exactly as written (for example "5", "-0", "1.5e3",
// "340282366920938463463374607431768211455").
struct NumberText {
  std::string text;
  bool operator==(const NumberText&) const = default;
};

// A JSON value. Numbers keep their exact text (integers beyond 64 bits and fractions survive a
// round trip); objects are an ordered list of members with duplicates kept, so that typed
// readers (json_read.hpp) can refuse them.
class Value {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  // Defined below, once Member is complete (the variant needs both element types).
  Value();  // null
  Value(std::nullptr_t);
  Value(bool b);
  Value(NumberText n);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Array a);
  Value(Object o);

  static Value from_u64(std::uint64_t v);
  static Value from_i64(std::int64_t v);
  static Value from_u128(u128 v);  // bare integer with all its digits
  static Value empty_object();
  static Value empty_array();

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_number() const { return type() == Type::Number; }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }

  // Accessors: the caller checks the type first.
  bool as_bool() const { return std::get<bool>(data_); }
  const std::string& number_text() const { return std::get<NumberText>(data_).text; }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // First member named `name` of an object, or nullptr (also for non-objects).
  const Value* find(std::string_view name) const;

  // Builders for result documents: append a member (object) or an element (array).
  Value& add(std::string name, Value v);
  Value& push(Value v);

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, NumberText, std::string, Array, Object> data_;
};

struct Member {
  std::string name;
  Value value;
  bool operator==(const Member&) const = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
inline Value::Value(NumberText n) : data_(std::move(n)) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::string(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array a) : data_(std::move(a)) {}
inline Value::Value(Object o) : data_(std::move(o)) {}
inline Value Value::empty_object() {
  return Value(Object{});
}
inline Value Value::empty_array() {
  return Value(Array{});
}

// Parses one JSON document (surrounding white space allowed, nothing else after it): strict
// RFC 8259 with UTF-8 checks, at most MAX_DEPTH levels deep. Fails, never throws, with the
// lexer's message and position ("parse error at line 1, column 5: syntax error while parsing
// value - ...") or "recursion limit exceeded at line L, column C"; a number overflowing a
// double (1e400) is refused ("number overflow parsing '1e400'").
Result<Value, std::string> parse(std::string_view text);

// Whether `text` is one document of the subset our own writers produce (strings of printable
// ASCII without escapes, non-negative integers, no fractions): parse() reads those at memory
// speed. A check only, allocating nothing; false says nothing about other texts' validity.
bool is_plain_document(std::string_view text);

// Compact text (no white space), members in stored order: consensus and wire texts.
void write_compact(const Value& v, std::string& out);
std::string to_compact(const Value& v);

// Compact text with every object's members sorted by name (byte order; equal names keep their
// order): JSON-RPC results.
void write_sorted(const Value& v, std::string& out);
std::string to_sorted(const Value& v);

// Appends `s` as a JSON string literal: quotes, backslash and control characters escaped
// (\b \f \n \r \t, others as \u00XX); everything else, including non-ASCII UTF-8, as is.
void append_quoted(std::string& out, std::string_view s);
// Appends `v` in decimal, no leading zeros.
void append_u64(std::string& out, std::uint64_t v);

// Bytes append_quoted and append_u64 would append, counted without writing them.
std::size_t quoted_size(std::string_view s);
std::size_t u64_size(std::uint64_t v);

// True when a number text has neither fraction nor exponent (a JSON integer, any size).
bool is_integer_text(std::string_view text);

// A short description of a value for reader messages: `null`, `boolean \`true\``,
// `integer \`5\``, `floating point \`1.5\``, `string "abc"`, `sequence`, `map`.
std::string describe(const Value& v);

}  // namespace rilo::wire::json
