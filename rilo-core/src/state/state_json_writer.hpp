// Internal: compact writers shared by to_json and the state root.
//
// ObjectWriter appends one JSON object member by member (names are plain ASCII
// identifiers and are written as is). append_map_json writes a map as an object keyed
// by its keys; `flush(out)` is called after each entry so that a hashing caller can
// consume and clear the buffer as it grows; plain writers pass no_flush.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rilo/state/chain_state.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::state::detail {

class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;
  ~ObjectWriter() { out_ += '}'; }

  // Writes the separator and `"name":`, returning the buffer for the value.
  std::string& key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
  }
  void u64(std::string_view name, std::uint64_t v) { wire::json::append_u64(key(name), v); }
  void amount(std::string_view name, u128 v) { wire::append_u128(key(name), v); }
  void str(std::string_view name, std::string_view v) { wire::json::append_quoted(key(name), v); }

 private:
  std::string& out_;
  bool first_ = true;
};

template <typename Map, typename Flush>
void append_map_json(std::string& out, const Map& map, Flush&& flush) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ',';
    first = false;
    wire::json::append_quoted(out, key);
    out += ':';
    append_json(out, value);
    flush(out);
  }
  out += '}';
}

inline void no_flush(std::string&) {}

}  // namespace rilo::state::detail
