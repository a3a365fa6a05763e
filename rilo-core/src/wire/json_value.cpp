// Value builders, member lookup and the short descriptions used in reader messages.
#include <charconv>

#include "rilo/wire/decimal.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::wire::json {

// Numbers are held as their decimal text, so a 64-bit value keeps every digit instead of passing
// through a double.
Value Value::from_u64(std::uint64_t v) {
  std::string text;
  append_u64(text, v);
  return Value(NumberText{std::move(text)});
}

Value Value::from_i64(std::int64_t v) {
  char buf[24];
  // The longest text, -9223372036854775808, has 20 characters and fits the buffer, so to_chars
  // cannot fail and its error code is not looked at.
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return Value(NumberText{std::string(buf, end)});
}

Value Value::from_u128(u128 v) {
  return Value(NumberText{format_u128(v)});
}

// With repeated names the first member wins. A null result means either no such member or not an
// object.
const Value* Value::find(std::string_view name) const {
  if (!is_object()) return nullptr;
  for (const Member& m : as_object()) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

// Does not look for an existing member of that name; a second add makes a duplicate that the
// writers output and find never reaches.
Value& Value::add(std::string name, Value v) {
  auto& members = as_object();
  members.push_back(Member{std::move(name), std::move(v)});
  return members.back().value;
}

Value& Value::push(Value v) {
  auto& elements = as_array();
  elements.push_back(std::move(v));
  return elements.back();
}

// Judges the spelling and not the value: "-5" passes, "1e3" does not.
bool is_integer_text(std::string_view text) {
  return text.find_first_of(".eE") == std::string_view::npos;
}

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Bool:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Type::Number: {
      std::string out = is_integer_text(v.number_text()) ? "integer `" : "floating point `";
      out += v.number_text();
      out += '`';
      return out;
    }
    case Value::Type::String: {
      std::string out = "string ";
      // Quoted with escapes, so a control character in the input cannot break up the message.
      append_quoted(out, v.as_string());
      return out;
    }
    case Value::Type::Array:
      return "sequence";
    case Value::Type::Object:
      return "map";
  }
  return "value";
}

}  // namespace rilo::wire::json
