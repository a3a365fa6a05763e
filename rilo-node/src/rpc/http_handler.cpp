/*
 * Routes a fully buffered HTTP request to the health, metrics, explorer or JSON-RPC answer and
 * builds the response. OPTIONS is answered before the path is looked at; otherwise the path picks
 * the handler, a wrong verb gives 405 and an unknown path 404. An RPC call passes through content
 * type, body state, JSON parsing and envelope reading in that order, each with its own HTTP
 * status, before it is dispatched.
 */
#include "rpc/http_handler.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

#include "node/metrics.hpp"
#include "rpc/embedded_file.hpp"

namespace rilo::rpc {
namespace {

using Response = http::response<http::string_body>;

constexpr std::string_view TEXT_PLAIN = "text/plain; charset=utf-8";
constexpr std::string_view APPLICATION_JSON = "application/json";
constexpr std::string_view EXPLORER_ROOT = "/explorer";
constexpr std::string_view EXPLORER_PREFIX = "/explorer/";

// Every response in this file starts here, so error answers carry the allow-origin header too and
// a page from another origin can read them.
Response make_response(const BufferedRequest& request, http::status status) {
  Response res{status, request.header.version()};
  res.set(http::field::access_control_allow_origin, "*");
  return res;
}

Response with_body(Response res, std::string_view content_type, std::string body) {
  res.set(http::field::content_type, content_type);
  res.body() = std::move(body);
  // Must come after the body is set, since it derives Content-Length from it.
  res.prepare_payload();
  return res;
}

Response plain_text(const BufferedRequest& request, http::status status, std::string text) {
  return with_body(make_response(request, status), TEXT_PLAIN, std::move(text));
}

Response empty(const BufferedRequest& request, http::status status) {
  Response res = make_response(request, status);
  // With no body set, this declares a length of zero, so the client does not wait for more.
  res.prepare_payload();
  return res;
}

Response method_not_allowed(const BufferedRequest& request, std::string_view allowed) {
  Response res = empty(request, http::status::method_not_allowed);
  // HTTP requires a 405 answer to name the verbs that are allowed.
  res.set(http::field::allow, allowed);
  return res;
}

// A browser sends this request before a cross-origin POST with a JSON content type, and makes the
// real call only if these headers permit it.
Response preflight(const BufferedRequest& request) {
  Response res = make_response(request, http::status::ok);
  res.set(http::field::access_control_allow_methods, "GET,POST,OPTIONS");
  res.set(http::field::access_control_allow_headers, "*");
  res.prepare_payload();
  return res;
}

std::string_view path_of(std::string_view target) {
  // "/rpc?x=1" gives "/rpc". When neither character occurs the search returns npos and substr
  // keeps the whole target.
  return target.substr(0, target.find_first_of("?#"));
}

bool iequals(std::string_view a, std::string_view b) {
  // The form with both end iterators returns false for different lengths instead of reading past
  // the shorter text. The casts are needed because tolower is undefined for negative char values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The JSON-RPC answer of a body that passed the HTTP checks.
boost::asio::awaitable<Response> answer_rpc_body(const RpcService& service,
                                                 const BufferedRequest& request) {
  // Text that is not JSON gives 400, while JSON that is not a valid request gives 422. Neither
  // answer has an envelope, as no request id has been read.
  auto parsed = json::parse(request.body);
  if (!parsed.ok()) {
    co_return plain_text(request, http::status::bad_request,
                         "Failed to parse the request body as JSON: " + parsed.error());
  }
  auto call = read_jsonrpc_request(parsed.value());
  if (!call.ok()) {
    co_return plain_text(
        request, http::status::unprocessable_entity,
        "Failed to deserialize the JSON body into the target type: " + call.error());
  }
  // A placeholder failure, declared outside the try block so that the response can be written
  // after it; both paths below replace it.
  MethodResult outcome = make_err(std::string());
  try {
    auto dispatched = co_await service.dispatch(call->method, call->params);
    outcome = std::move(dispatched);
  } catch (const std::exception& e) {
    // A method that throws is a fault of ours; the caller still gets an answer.
    outcome = make_err("internal error: " + std::string(e.what()));
  }
  // The status is 200 even when the method failed: the failure travels inside the envelope
  // together with the caller's id.
  co_return with_body(make_response(request, http::status::ok), APPLICATION_JSON,
                      write_jsonrpc_response(call->id, outcome));
}

boost::asio::awaitable<Response> answer_rpc(const RpcService& service,
                                            const BufferedRequest& request) {
  auto content_type = request.header.find(http::field::content_type);
  // Checked before the body state, so a request with the wrong type gets 415 even if its body was
  // too large. A missing header counts as the wrong type.
  if (content_type == request.header.end() || !is_json_content_type(content_type->value())) {
    co_return plain_text(request, http::status::unsupported_media_type,
                         "Expected request with `Content-Type: application/json`");
  }
  switch (request.body_state) {
    case BodyState::TooLarge:
      co_return plain_text(request, http::status::payload_too_large,
                           "Failed to buffer the request body: length limit exceeded");
    case BodyState::Failed:
      co_return plain_text(request, http::status::bad_request,
                           "Failed to buffer the request body: " + request.failure);
    case BodyState::Complete:
      break;
  }
  auto answer = co_await answer_rpc_body(service, request);
  co_return answer;
}

boost::asio::awaitable<Response> answer_metrics(const RpcService& service,
                                                const BufferedRequest& request) {
  // The metrics callback is optional; without one the path answers as if it did not exist.
  if (!service.metrics) co_return empty(request, http::status::not_found);
  std::string text = co_await service.metrics();
  co_return with_body(make_response(request, http::status::ok), node::METRICS_CONTENT_TYPE,
                      std::move(text));
}

// "/explorer" itself: the folder's address, keeping the query (a "?node=" choice).
Response redirect_to_explorer(const BufferedRequest& request) {
  // "/explorer?node=a" becomes "/explorer/?node=a". The final slash matters because browsers
  // resolve a page's relative links against the last slash of its address.
  std::string_view target = request.header.target();
  auto query = target.find('?');
  Response res = empty(request, http::status::permanent_redirect);
  res.set(http::field::location,
          std::string(EXPLORER_PREFIX) +
              std::string(query == std::string_view::npos ? "" : target.substr(query)));
  return res;
}

// A file under "/explorer/" ("" names index.html), or 404.
Response explorer_file(const BufferedRequest& request, std::string_view name) {
  const EmbeddedFile* file =
      find_embedded_file(explorer_files(), name.empty() ? "index.html" : name);
  if (!file) return empty(request, http::status::not_found);
  Response res = make_response(request, http::status::ok);
  // Files change only with the program; a browser asks again rather than keep a stale copy.
  res.set(http::field::cache_control, "no-cache");
  // The bytes are copied with an explicit length, so files containing zero bytes, such as images,
  // are not cut short.
  return with_body(
      std::move(res), file->content_type,
      std::string(reinterpret_cast<const char*>(file->bytes.data()), file->bytes.size()));
}

// HEAD runs the same code as GET, so its headers, Content-Length among them, are the same.
bool is_read(http::verb method) {
  return method == http::verb::get || method == http::verb::head;
}

boost::asio::awaitable<Response> answer_health(const RpcService& service,
                                               const BufferedRequest& request) {
  json::Value info = co_await service.health();
  co_return with_body(make_response(request, http::status::ok), APPLICATION_JSON,
                      json::to_sorted(info));
}

}  // namespace

bool is_json_content_type(std::string_view value) {
  // Parameters are cut off first: "application/json; charset=utf-8" leaves "application/json".
  std::string_view media = trim_ows(value.substr(0, value.find(';')));
  auto slash = media.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view type = media.substr(0, slash);
  std::string_view subtype = media.substr(slash + 1);
  if (!iequals(type, "application")) return false;
  if (iequals(subtype, "json")) return true;
  auto plus = subtype.rfind('+');
  // Accepts suffixed types such as "application/ld+json". Something must stand before the plus
  // sign, so "application/+json" is refused.
  return plus != std::string_view::npos && plus > 0 && iequals(subtype.substr(plus + 1), "json");
}

// Holds both arguments by reference across its awaits, so the caller must keep them alive until
// the answer is ready.
boost::asio::awaitable<Response> answer_request(const RpcService& service,
                                                const BufferedRequest& request) {
  const http::verb method = request.header.method();
  if (method == http::verb::options) co_return preflight(request);
  // A view into the request's own target, with no copy made.
  std::string_view path = path_of(request.header.target());
  if (path == "/health") {
    if (is_read(method)) {
      auto answer = co_await answer_health(service, request);
      co_return answer;
    }
    co_return method_not_allowed(request, "GET,HEAD");
  }
  if (path == "/metrics") {
    if (is_read(method)) {
      auto answer = co_await answer_metrics(service, request);
      co_return answer;
    }
    co_return method_not_allowed(request, "GET,HEAD");
  }
  if (path == EXPLORER_ROOT) {
    if (is_read(method)) co_return redirect_to_explorer(request);
    co_return method_not_allowed(request, "GET,HEAD");
  }
  // The prefix ends in a slash, so "/explorerx" does not match and falls through to 404. What
  // follows the prefix is the file name, empty for "/explorer/" itself.
  if (path.starts_with(EXPLORER_PREFIX)) {
    if (is_read(method)) co_return explorer_file(request, path.substr(EXPLORER_PREFIX.size()));
    co_return method_not_allowed(request, "GET,HEAD");
  }
  if (path == "/rpc") {
    // Only POST is taken here; a GET on this path is answered with 405.
    if (method == http::verb::post) {
      auto answer = co_await answer_rpc(service, request);
      co_return answer;
    }
    co_return method_not_allowed(request, "POST");
  }
  co_return empty(request, http::status::not_found);
}

}  // namespace rilo::rpc
