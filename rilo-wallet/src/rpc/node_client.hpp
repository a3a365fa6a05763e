// JSON-RPC calls to a rilo-node ("/rpc", one call per HTTP request).
//   call  sends {"jsonrpc":"2.0","id":1,"method":…,"params":…} and returns "result", or a text:
//         the transport failure (unreachable node, timeout), an HTTP refusal ("the node refused
//         the request (HTTP 415): …"), an answer that is not JSON-RPC, or the node's own error
//         message behind the method name, followed by a hint where the message is one a user
//         can act on (explain_node_error).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/wire/json.hpp"
#include "rpc/http_client.hpp"

namespace rilo::wallet {

inline constexpr std::string_view DEFAULT_RPC_URL = "http://127.0.0.1:19400";

class NodeClient {
 public:
  explicit NodeClient(RpcUrl url, std::chrono::seconds timeout = std::chrono::seconds(30))
      : url_(std::move(url)), timeout_(timeout) {}

  Result<wire::json::Value, std::string> call(std::string_view method,
                                              wire::json::Value params) const;
  const RpcUrl& url() const { return url_; }

 private:
  RpcUrl url_;
  std::chrono::seconds timeout_;
};

// A sentence that tells the user what to do about a node error text, or "" when there is none.
std::string explain_node_error(std::string_view message);

}  // namespace rilo::wallet
