// json::parse: the plain parser (json_plain_parse.cpp) for the texts our own writers produce,
// and for every other text nlohmann's strict SAX lexer/parser feeding our own Value builder.
//
// The builder keeps the containers under construction on an explicit stack, so the
// depth limit is the only bound on nesting and no recursion happens while parsing.
// Error descriptions are nlohmann's own message without its "[json.exception...] "
// prefix, e.g. "parse error at line 1, column 1: syntax error while parsing value - ...".
#include <nlohmann/json.hpp>

#include "rilo/wire/json.hpp"
#include "wire/json_parsers.hpp"

namespace rilo::wire::json {
namespace {

using nlohmann::json;

std::string strip_exception_prefix(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    const auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

std::string line_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string trailing_nul_error(std::string_view text, std::size_t offset) {
  return "parse error at " + line_column(text, offset) +
         ": syntax error while parsing value - unexpected NUL byte; expected end of input";
}

// Line and column (1-based, columns in bytes) of the first opening bracket that is
// nested deeper than MAX_DEPTH; used only after the builder refused a document.
std::string depth_error_position(std::string_view text) {
  std::size_t depth = 0, offset = 0;
  bool in_string = false, escaped = false;
  for (; offset < text.size(); ++offset) {
    const char c = text[offset];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MAX_DEPTH) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return "recursion limit exceeded at " + line_column(text, offset);
}

class ValueBuilder {
 public:
  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value(b)); }
  // Only texts with a leading minus arrive here, so 0 can only be "-0".
  bool number_integer(json::number_integer_t v) {
    return put(v == 0 ? Value(NumberText{"-0"}) : Value::from_i64(v));
  }
  bool number_unsigned(json::number_unsigned_t v) { return put(Value::from_u64(v)); }
  // Fractions, exponents and integers beyond 64 bits: keep the text as written.
  bool number_float(json::number_float_t, const std::string& text) {
    std::string kept = text;
    for (char& c : kept) {
      // The lexer writes the locale's decimal point; ours is always '.'.
      if (!(c >= '0' && c <= '9') && c != '-' && c != '+' && c != 'e' && c != 'E') c = '.';
    }
    return put(Value(NumberText{std::move(kept)}));
  }
  bool string(std::string& s) { return put(Value(std::move(s))); }
  bool binary(json::binary_t&) { return false; }  // never produced by the text lexer

  bool start_object(std::size_t) { return open(Value::empty_object()); }
  bool key(std::string& name) {
    keys_.push_back(std::move(name));
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::empty_array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = strip_exception_prefix(e.what());
    return false;
  }

  bool depth_exceeded() const { return depth_exceeded_; }
  const std::string& error() const { return error_; }
  Value take_root() { return std::move(root_); }

 private:
  bool open(Value container) {
    if (stack_.size() >= MAX_DEPTH) {
      depth_exceeded_ = true;
      return false;
    }
    stack_.push_back(std::move(container));
    return true;
  }

  bool close() {
    Value done = std::move(stack_.back());
    stack_.pop_back();
    return put(std::move(done));
  }

  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (stack_.back().is_array()) {
      stack_.back().as_array().push_back(std::move(v));
    } else {
      stack_.back().as_object().push_back(Member{std::move(keys_.back()), std::move(v)});
      keys_.pop_back();
    }
    return true;
  }

  std::vector<Value> stack_;
  std::vector<std::string> keys_;
  Value root_;
  std::string error_;
  bool depth_exceeded_ = false;
};

}  // namespace

Result<Value, std::string> parse(std::string_view text) {
  if (auto plain = detail::parse_plain(text)) return std::move(*plain);
  return detail::parse_strict(text);
}

Result<Value, std::string> detail::parse_strict(std::string_view text) {
  try {
    // The lexer would skip a leading byte order mark; JSON texts carry none, so refuse it.
    if (text.substr(0, 3) == "\xef\xbb\xbf") {
      return make_err(std::string(
          "parse error at line 1, column 1: syntax error while parsing value - unexpected byte "
          "order mark; expected '[', '{', or a literal"));
    }
    ValueBuilder builder;
    const bool ok = json::sax_parse(text.begin(), text.end(), &builder);
    if (ok) {
      // The lexer takes a NUL byte for the end of input; any NUL left over is trailing garbage.
      const auto nul = text.find('\0');
      if (nul != std::string_view::npos) return make_err(trailing_nul_error(text, nul));
      return builder.take_root();
    }
    if (builder.depth_exceeded()) return make_err(depth_error_position(text));
    if (builder.error().empty()) return make_err(std::string("invalid JSON document"));
    return make_err(builder.error());
  } catch (const std::exception& e) {
    return make_err(strip_exception_prefix(e.what()));
  } catch (...) {
    return make_err(std::string("invalid JSON document"));
  }
}

}  // namespace rilo::wire::json
