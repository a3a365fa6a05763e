/*
 * Copies the tips the node reports into a JSON array, one object each, in the node's order. Work
 * goes out as decimal text because it is a 128-bit figure, beyond what a double holds exactly.
 */
#include "rpc/chain_tips_method.hpp"

#include "rilo/wire/decimal.hpp"

namespace rilo::rpc {

boost::asio::awaitable<MethodResult> get_chain_tips(RpcNode& node, const json::Value&) {
  const auto tips = co_await node.chain_tips();
  json::Value out = json::Value::empty_array();
  for (const auto& tip : tips) {
    json::Value entry = json::Value::empty_object();
    entry.add("branchLength", json::Value::from_u64(tip.branch_length));
    entry.add("hash", json::Value(tip.hash));
    entry.add("height", json::Value::from_u64(tip.height));
    entry.add("status", json::Value(tip.status));
    entry.add("work", json::Value(wire::format_u128(tip.work)));
    out.push(std::move(entry));
  }
  co_return out;
}

}  // namespace rilo::rpc
