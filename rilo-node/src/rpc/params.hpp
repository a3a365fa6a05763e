// Reading JSON-RPC method parameters.
//
// Parameters are named members of a "params" object; when "params" is not an object
// every parameter counts as absent. A text parameter is present only as a JSON
// string; a count (or height) only as a JSON integer without sign, fraction or
// exponent that fits in 64 bits. Any other value counts as absent, so a caller sees
// one case for "absent or of the wrong type" and fails with missing_param(name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rilo/wire/json.hpp"

namespace rilo::rpc {

namespace json = rilo::wire::json;

// The member `name` of an object `params`, or nullptr.
const json::Value* find_param(const json::Value& params, std::string_view name);

std::optional<std::string> text_param(const json::Value& params, std::string_view name);
std::optional<std::uint64_t> count_param(const json::Value& params, std::string_view name);

// The failure text of an absent required parameter: "missing '{name}'".
std::string missing_param(std::string_view name);

// Removes leading and trailing Unicode white space, then one leading "0x" (lower-case x only).
std::string_view normalise_hex(std::string_view text);

// Removes Unicode white space (the White_Space property) from both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace rilo::rpc
