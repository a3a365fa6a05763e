// The whole JSON-RPC path of a node: raw request bytes go to the real HTTP server on a
// loopback connection, served by the node's own router (build_router) over a real node
// with a genesis block in a temporary data directory, through dispatch_method into
// every method. Whatever was sent, the server must answer with well-formed HTTP responses
// (or close), each carrying the cross-origin header, and must keep serving: every few
// thousand inputs "rilo_chainInfo" must still get its 200 answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "http_fuzz_server.hpp"
#include "node/node.hpp"
#include "rpc/node_rpc.hpp"
#include "rpc/router.hpp"

namespace asio = boost::asio;

namespace {

constexpr std::string_view GOOD_REQUEST =
    "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 50\r\n"
    "Connection: close\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"rilo_chainInfo\"}";

// A node with its genesis block, in a fresh temporary data directory.
std::shared_ptr<rilo::node::Node> fuzz_node() {
  static char pattern[] = "/tmp/rilo-fuzz-rpc-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
  });
  auto node = rilo::node::Node::create({pattern, 7, std::string(64, '1'), std::nullopt,
                                        /*create_genesis=*/true, /*mining=*/false});
  FUZZ_CHECK(node.ok());
  return *node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::uint64_t count = 0;
  static rilo::fuzz::HttpFuzzServer server(
      rilo::rpc::build_router(rilo::rpc::node_rpc(fuzz_node())));
  rilo::fuzz::check_http_answer(server.round_trip(rilo::fuzz::as_text(data, size)));
  if (++count % 4096 == 1) {
    const std::string answer = server.round_trip(GOOD_REQUEST);
    FUZZ_CHECK(answer.starts_with("HTTP/1.1 200 "));
    FUZZ_CHECK(answer.find("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{") != std::string::npos);
  }
  return 0;
}
