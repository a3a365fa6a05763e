// Answers one buffered HTTP request: the cross-origin layer, the routes and the
// JSON-RPC body rules. Knows nothing about sockets (http_server.hpp reads and writes).
//
//   OPTIONS, any path     200, empty body, the preflight headers (never reaches a route)
//   GET/HEAD "/health"    200, the service's health object as JSON (HEAD: headers only)
//   GET/HEAD "/metrics"   200, the service's metrics text (text exposition format 0.0.4)
//   GET/HEAD "/explorer"  308 to "/explorer/" (the query kept)
//   GET/HEAD "/explorer/NAME"  200, the embedded explorer file NAME ("" is index.html) with
//                         its content type; 404 for a name not embedded (nothing is decoded)
//   POST "/rpc"           415 / 413 / 400 / 422 plain-text refusals, else 200 with the
//                         JSON-RPC response
//   other methods there   405 (any method under "/explorer/"); any other path 404, empty body
// Every answer carries Access-Control-Allow-Origin: *.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>

#include "rpc/rpc_service.hpp"

namespace rilo::rpc {

namespace http = boost::beast::http;

inline constexpr std::size_t MAX_BODY_BYTES = 2 * 1024 * 1024;

enum class BodyState {
  Complete,  // the body was read whole (within the limit)
  TooLarge,  // the body passed MAX_BODY_BYTES
  Failed,    // the body could not be read for another reason
};

struct BufferedRequest {
  http::request_header<> header;
  BodyState body_state = BodyState::Complete;
  std::string body;     // meaningful when body_state is Complete
  std::string failure;  // description of a Failed body
};

// The answer, its body included even for HEAD (the server omits it when writing).
boost::asio::awaitable<http::response<http::string_body>> answer_request(
    const RpcService& service, const BufferedRequest& request);

// Whether the Content-Type value names application/json or an application/…+json type.
bool is_json_content_type(std::string_view value);

}  // namespace rilo::rpc
