/*
 * Turns two mining requests into RpcNode calls, and their outcomes into JSON or an error text. The
 * template call answers with the candidate block itself. Submission treats the whole params value
 * as the block and runs parsing, the size check and acceptance in that order, stopping at the
 * first failure.
 */
#include "rpc/mining_methods.hpp"

#include <vector>

#include "node/limits.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/block_json_size.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {

namespace asio = boost::asio;

asio::awaitable<MethodResult> get_block_template(RpcNode& node, const json::Value& params) {
  // The node's address is used when the member is absent or not a string; an empty string counts
  // as present and is passed on.
  std::string miner = text_param(params, "minerAddress").value_or(node.miner_address());
  auto candidate = co_await node.block_template(std::move(miner));
  if (!candidate.ok()) co_return make_err(std::move(candidate).error());
  co_return state::to_json_value(candidate.value());
}

asio::awaitable<MethodResult> submit_block(RpcNode& node, const json::Value& params) {
  auto block = state::block_from_value(params);
  if (!block.ok()) co_return make_err(std::move(block).error());
  // A block no peer frame can carry would split the network: it is not taken at all.
  const std::size_t bytes = state::block_json_size(block.value());
  if (bytes > node::MAX_RELAY_BLOCK_BYTES) {
    co_return make_err("block too large to relay: " + std::to_string(bytes) + " bytes, limit " +
                       std::to_string(node::MAX_RELAY_BLOCK_BYTES));
  }
  // Height and hash are copied out here because the block is moved into submit_block below, while
  // the answer still needs both.
  const std::uint64_t height = block.value().header.height;
  std::string hash = block.value().hash;
  auto outcome = co_await node.submit_block(std::move(block).value());
  if (!outcome.ok()) co_return make_err(std::move(outcome).error());
  // A former refusal carries its own text, so it is tested before the general "rejected or stale"
  // answer.
  if (!outcome->former_refusal.empty()) co_return make_err(std::move(outcome->former_refusal));
  if (!outcome->stored()) co_return make_err(std::string("block rejected or stale"));
  json::Value out = json::Value::empty_object();
  out.add("accepted", json::Value(true));
  out.add("height", json::Value::from_u64(height));
  out.add("hash", json::Value(std::move(hash)));
  co_return out;
}

}  // namespace rilo::rpc
