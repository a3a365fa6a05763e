// The JSON-RPC envelope: reading a request from a parsed body and writing responses.
//
// A request is an object with "method" (a string, required), "jsonrpc" (a string or
// null, never examined), "id" (any value, absent and null both give null) and
// "params" (any value, absent gives null); other members are ignored, a known member
// given twice is refused. Responses are {"jsonrpc":"2.0","id":…,"result":…} or
// {"jsonrpc":"2.0","id":…,"error":{"code":-32000,"message":…}}, compact; the id is
// written as received and every object inside a result with its members sorted.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::rpc {

namespace json = rilo::wire::json;

inline constexpr int JSONRPC_ERROR_CODE = -32000;

struct JsonRpcRequest {
  json::Value id;
  std::string method;
  json::Value params;
};

// A method's answer: its result, or its failure text.
using MethodResult = Result<json::Value, std::string>;

// Reads a request from a well-formed JSON body; the error is the reader's description.
Result<JsonRpcRequest, std::string> read_jsonrpc_request(const json::Value& body);

// The dispatcher's own failure: "unknown RPC method: {method}".
std::string unknown_method(std::string_view method);

std::string write_jsonrpc_response(const json::Value& id, const MethodResult& outcome);

}  // namespace rilo::rpc
