/*
 * Builds the history of one address from two sources in turn: the pending list, then the blocks
 * the node returns for that address. Both pass through one collector that appends to a shared JSON
 * array, and the size of that array is the running count against the limit.
 */
#include "rpc/address_history.hpp"

#include <algorithm>
#include <vector>

#include "node/tx_direction.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

constexpr std::uint64_t HISTORY_DEFAULT = 30;
constexpr std::uint64_t HISTORY_MAX = 100;

// A null `block` marks a pending transaction; that alone decides `confirmed` and whether height
// and timestamp are null.
json::Value entry(const wire::SignedTransaction& tx, std::string_view direction,
                  const state::Block* block) {
  auto hash = wire::tx_hash_hex(tx);
  json::Value out = json::Value::empty_object();
  out.add("txHash", json::Value(hash.ok() ? hash.value() : std::string()));
  out.add("confirmed", json::Value(block != nullptr));
  out.add("blockHeight", block ? json::Value::from_u64(block->header.height) : json::Value());
  out.add("timestamp", block ? json::Value::from_u64(block->header.timestamp) : json::Value());
  out.add("chainId", json::Value::from_u64(tx.chain_id));
  out.add("nonce", json::Value::from_u64(tx.nonce));
  out.add("direction", json::Value(direction));
  out.add("payload", wire::to_json_value(tx.payload));
  return out;
}

// Appends the entries of `txs` (walked from last to first) until `limit` are collected.
void collect(const std::vector<wire::SignedTransaction>& txs, std::string_view address,
             const state::Block* block, std::uint64_t limit, json::Value& out) {
  // The size of `out` is tested before each step, so entries from earlier calls count and the walk
  // can stop partway through a block.
  for (auto it = txs.rbegin(); it != txs.rend() && out.as_array().size() < limit; ++it) {
    if (auto direction = node::tx_direction(*it, address)) out.push(entry(*it, *direction, block));
  }
}

}  // namespace

asio::awaitable<MethodResult> list_address_txs(RpcNode& node, const json::Value& params) {
  auto text = text_param(params, "address");
  if (!text) co_return make_err(missing_param("address"));
  const std::string address(trim_unicode_whitespace(*text));
  const std::uint64_t limit = std::clamp<std::uint64_t>(
      count_param(params, "limit").value_or(HISTORY_DEFAULT), 1, HISTORY_MAX);
  const auto pending = co_await node.pending_transactions();
  json::Value txs = json::Value::empty_array();
  collect(pending, address, nullptr, limit, txs);
  // Cannot wrap below zero, as collect never grows `txs` past `limit`: with limit 30 and 12
  // pending entries, 18 are still wanted.
  const std::uint64_t wanted = limit - txs.as_array().size();
  if (wanted > 0) {
    for (const auto& block : co_await node.blocks_concerning(address, wanted)) {
      // Takes the full `limit`, not `wanted`, because collect compares it with everything already
      // in `txs`.
      collect(block.txs, address, &block, limit, txs);
    }
  }
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(address));
  out.add("txs", std::move(txs));
  co_return out;
}

}  // namespace rilo::rpc
