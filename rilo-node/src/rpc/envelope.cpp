/*
 * Turns a parsed JSON body into a request and a method's outcome into response text. Reading
 * collects pointers to the known members in one pass, then checks their types and copies them out,
 * so the request does not point into the body.
 */
#include "rpc/envelope.hpp"

#include <array>
#include <optional>

namespace rilo::rpc {
namespace {

constexpr std::array<std::string_view, 4> KNOWN_MEMBERS = {"jsonrpc", "id", "method", "params"};

std::string invalid_type(const json::Value& v, std::string_view expected) {
  return "invalid type: " + json::describe(v) + ", expected " + std::string(expected);
}

std::string in_member(std::string_view member, std::string text) {
  return std::string(member) + ": " + text;
}

}  // namespace

Result<JsonRpcRequest, std::string> read_jsonrpc_request(const json::Value& body) {
  if (!body.is_object()) return make_err(invalid_type(body, "struct JsonRpcRequest"));
  // One slot for each entry of KNOWN_MEMBERS, null until that member is seen. A member sent as
  // JSON null still fills its slot and so counts as given.
  std::array<const json::Value*, KNOWN_MEMBERS.size()> found{};
  for (const json::Member& member : body.as_object()) {
    for (std::size_t i = 0; i < KNOWN_MEMBERS.size(); ++i) {
      if (member.name != KNOWN_MEMBERS[i]) continue;
      if (found[i] != nullptr) return make_err("duplicate field `" + member.name + "`");
      found[i] = &member.value;
    }
  }
  // The names bind by position and must keep the order of KNOWN_MEMBERS.
  const auto [jsonrpc, id, method, params] = found;
  if (jsonrpc != nullptr && !jsonrpc->is_string() && !jsonrpc->is_null()) {
    return make_err(in_member("jsonrpc", invalid_type(*jsonrpc, "a string")));
  }
  if (method == nullptr) return make_err(std::string("missing field `method`"));
  if (!method->is_string()) return make_err(in_member("method", invalid_type(*method, "a string")));
  JsonRpcRequest request;
  if (id != nullptr) request.id = *id;
  request.method = method->as_string();
  if (params != nullptr) request.params = *params;
  return request;
}

std::string unknown_method(std::string_view method) {
  return "unknown RPC method: " + std::string(method);
}

std::string write_jsonrpc_response(const json::Value& id, const MethodResult& outcome) {
  std::string out = R"({"jsonrpc":"2.0","id":)";
  json::write_compact(id, out);
  if (outcome.ok()) {
    out += R"(,"result":)";
    json::write_sorted(outcome.value(), out);
  } else {
    out += R"(,"error":{"code":)";
    out += std::to_string(JSONRPC_ERROR_CODE);
    out += R"(,"message":)";
    // The failure text can repeat what the caller sent, such as an unknown method name, so it goes
    // through append_quoted instead of being added raw.
    json::append_quoted(out, outcome.error());
    out += '}';
  }
  out += '}';
  return out;
}

}  // namespace rilo::rpc
