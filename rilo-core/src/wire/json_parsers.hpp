// The two parsers behind json::parse: the plain one takes the texts our own writers produce at
// memory speed, the strict one decides everything else with its exact error descriptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::wire::json::detail {

// The document when `text` keeps to the plain subset: strings of printable ASCII without
// escapes, non-negative integers of at most 64 digits, literals, containers at most MAX_DEPTH
// deep, JSON white space. Nothing for any other text, valid or not; then only the strict
// parser may answer. Where it answers, the document equals the strict parser's.
std::optional<Value> parse_plain(std::string_view text);

// nlohmann's strict SAX lexer feeding our Value builder: every text, every error description.
Result<Value, std::string> parse_strict(std::string_view text);

}  // namespace rilo::wire::json::detail
