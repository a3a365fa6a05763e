#pragma once

#include <string>
#include <variant>
#include <vector>

#include "node/gossip.hpp"
#include "runtime/broadcast.hpp"
#include "test_node.hpp"

namespace rilo::node::testing {

// The next gossip item's description: "tx:<hash>", "block:<height>", or the receive error.
inline boost::asio::awaitable<std::string> next_gossip(
    runtime::BroadcastReceiver<OutboundGossip>& rx) {
  auto item = co_await rx.recv();
  if (!item.ok()) co_return std::string("error");
  if (const auto* tx = std::get_if<wire::SignedTransaction>(&item.value().payload))
    co_return "tx:" + hash_of(*tx);
  co_return "block:" + std::to_string(std::get<state::Block>(item.value().payload).header.height);
}

// Everything announced so far, ended by a marker block this test sends itself.
inline std::vector<std::string> drain_gossip(NodeFixture& node,
                                             runtime::BroadcastReceiver<OutboundGossip>& rx) {
  state::Block marker;
  marker.header.height = 999;
  node->gossip().send(OutboundGossip(marker));
  std::vector<std::string> seen;
  for (;;) {
    seen.push_back(node.run(next_gossip(rx)));
    if (seen.back() == "block:999" || seen.back() == "error") break;
  }
  seen.pop_back();
  return seen;
}

}  // namespace rilo::node::testing
