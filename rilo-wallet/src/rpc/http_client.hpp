// A small synchronous HTTP/1.1 client for one JSON POST at a time (Boost.Beast).
//   parse_rpc_url  "http://HOST:PORT[/PATH]" (HOST a name, an IPv4 literal or a bracketed IPv6
//                  literal; PORT defaults to 80; PATH to "/rpc"). Only plain http is offered:
//                  the node serves no TLS.
//   post_json      connects, sends `body` with Content-Type application/json, reads the answer
//                  (at most 32 MiB) within `timeout`. A connection failure is reported as
//                  "cannot reach the node at URL: reason".
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"

namespace rilo::wallet {

struct RpcUrl {
  std::string host;
  std::string port;
  std::string target;
  std::string text;  // as given, for messages
};

struct HttpAnswer {
  unsigned status = 0;
  std::string body;
};

Result<RpcUrl, std::string> parse_rpc_url(std::string_view text);
Result<HttpAnswer, std::string> post_json(const RpcUrl& url, const std::string& body,
                                          std::chrono::seconds timeout);

}  // namespace rilo::wallet
