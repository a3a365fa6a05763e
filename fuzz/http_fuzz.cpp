// The HTTP request path: raw request bytes go to the real HTTP server on a loopback
// connection, through the header and body limits, routes, cross-origin layer and JSON-RPC
// envelope, up to a stand-in dispatcher ("echo" answers its params, other methods are
// unknown). The sending side is then closed and everything the server answers is read to
// the end of the stream. Whatever was sent, the server must answer with well-formed HTTP
// responses (or close), each carrying the cross-origin header, and must keep serving: every
// few thousand inputs a correct request must still get its 200 answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "http_fuzz_server.hpp"
#include "rpc/envelope.hpp"
#include "rpc/rpc_service.hpp"

namespace asio = boost::asio;
namespace json = rilo::wire::json;

namespace {

constexpr std::string_view GOOD_REQUEST =
    "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 46\r\n"
    "Connection: close\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"echo\",\"x\":1}";

std::shared_ptr<const rilo::rpc::RpcService> stand_in_service() {
  auto service = std::make_shared<rilo::rpc::RpcService>();
  service->health = []() -> asio::awaitable<json::Value> {
    json::Value v = json::Value::empty_object();
    v.add("ok", true);
    co_return v;
  };
  service->dispatch = [](const std::string& method,
                         const json::Value& params) -> asio::awaitable<rilo::rpc::MethodResult> {
    if (method == "echo") co_return params;
    co_return rilo::make_err(rilo::rpc::unknown_method(method));
  };
  return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::uint64_t count = 0;
  static rilo::fuzz::HttpFuzzServer server(stand_in_service());
  rilo::fuzz::check_http_answer(server.round_trip(rilo::fuzz::as_text(data, size)));
  if (++count % 4096 == 1) {
    const std::string answer = server.round_trip(GOOD_REQUEST);
    FUZZ_CHECK(answer.starts_with("HTTP/1.1 200 "));
    FUZZ_CHECK(answer.ends_with("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null}"));
  }
  return 0;
}
