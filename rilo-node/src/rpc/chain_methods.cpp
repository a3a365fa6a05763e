/*
 * Answers the read-only chain queries. Each method checks its parameters first and returns a
 * failure text if one is missing or malformed, then awaits the node for the data and shapes the
 * reply as JSON. Something that does not exist is a normal result, null or "found" false, rather
 * than an error. The two hash lookups share one reader, which yields both the text to echo and the
 * bytes to search by.
 */
#include "rpc/chain_methods.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "node/sync_status.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

constexpr std::uint64_t LIST_BLOCKS_DEFAULT = 15;
constexpr std::uint64_t LIST_BLOCKS_MAX = 100;
constexpr std::uint64_t LIST_HEADERS_DEFAULT = 100;
constexpr std::uint64_t LIST_HEADERS_MAX = 500;
constexpr std::string_view INVALID_TX_HASH = "invalid 'txHash': expected 64 hex chars";
constexpr std::string_view INVALID_BLOCK_HASH = "invalid 'hash': expected 64 hex chars";

// Written as a JSON string because many JSON readers hold numbers as doubles, which are exact only
// up to 2^53, while a u128 can be far larger.
json::Value decimal(u128 v) {
  return json::Value(wire::format_u128(v));
}

// The normalised hash text and its bytes, or nothing for a malformed hash.
std::optional<std::pair<std::string, Hash32>> read_hash(std::string_view text) {
  // The text is lower-cased here because get_tx echoes it as "txHash", so the reply does not
  // depend on the case the caller used. Only A to Z change, whatever the locale.
  std::string h(normalise_hex(text));
  std::transform(h.begin(), h.end(), h.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (h.size() != 64) return std::nullopt;
  auto bytes = wire::decode_hex(h);
  // The byte count is tested as well as the text length because the copy below is bounded by its
  // source, not by the size of Hash32.
  if (!bytes.ok() || bytes.value().size() != 32) return std::nullopt;
  Hash32 hash{};
  std::copy(bytes.value().begin(), bytes.value().end(), hash.begin());
  return std::pair{std::move(h), hash};
}

// Carries the same members as confirmed_shape, with null or zero where a block would supply the
// value, so a caller can read both replies the same way.
json::Value pending_shape(const std::string& h, const wire::SignedTransaction& tx) {
  json::Value out = json::Value::empty_object();
  out.add("found", json::Value(true));
  out.add("txHash", json::Value(h));
  out.add("confirmed", json::Value(false));
  out.add("blockHeight", json::Value());
  out.add("confirmations", json::Value::from_u64(0));
  out.add("timestamp", json::Value());
  out.add("tx", wire::to_json_value(tx));
  return out;
}

json::Value confirmed_shape(const std::string& h, const state::Block& block,
                            const wire::SignedTransaction& tx, std::uint64_t tip) {
  json::Value out = json::Value::empty_object();
  out.add("found", json::Value(true));
  out.add("txHash", json::Value(h));
  out.add("confirmed", json::Value(true));
  out.add("blockHeight", json::Value::from_u64(block.header.height));
  // Counts the block itself: at the tip it has 1 confirmation, at height 95 under tip 100 it has
  // 6. The tip must not be below the block's height, or the unsigned subtraction wraps.
  out.add("confirmations", json::Value::from_u64(tip - block.header.height + 1));
  out.add("timestamp", json::Value::from_u64(block.header.timestamp));
  out.add("tx", wire::to_json_value(tx));
  return out;
}

// Gives the number of transactions instead of their contents, which keeps a list of up to
// LIST_HEADERS_MAX entries small.
json::Value header_summary(const state::Block& block) {
  json::Value out = json::Value::empty_object();
  out.add("difficulty", json::Value::from_u64(block.header.difficulty));
  out.add("hash", json::Value(block.hash));
  out.add("height", json::Value::from_u64(block.header.height));
  out.add("minerAddress", json::Value(block.header.miner_address));
  out.add("timestamp", json::Value::from_u64(block.header.timestamp));
  out.add("txCount", json::Value::from_u64(block.txs.size()));
  return out;
}

}  // namespace

asio::awaitable<MethodResult> chain_info_method(RpcNode& node, const json::Value&) {
  co_return co_await node.chain_info();
}

asio::awaitable<MethodResult> sync_status_method(RpcNode& node, const json::Value&) {
  const SyncFigures figures = co_await node.sync_status();
  json::Value out = json::Value::empty_object();
  out.add("bestPeerHeight", json::Value::from_u64(figures.best_peer_height));
  // The rate is kept as a whole number of tenths; wrapping its text in NumberText marks it as a
  // number rather than a string.
  out.add("blocksPerSecond",
          json::Value(json::NumberText{node::format_tenths(figures.blocks_per_second_tenths)}));
  out.add("height", json::Value::from_u64(figures.height));
  // Strictly greater, so a node level with its best peer is not syncing: 120 against 118 gives
  // true, 118 against 118 gives false.
  out.add("syncing", json::Value(figures.best_peer_height > figures.height));
  co_return out;
}

asio::awaitable<MethodResult> get_balance(RpcNode& node, const json::Value& params) {
  auto address = text_param(params, "address");
  if (!address) co_return make_err(missing_param("address"));
  const u128 balance = co_await node.balance(*address);
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("balancePulse", decimal(balance));
  co_return out;
}

asio::awaitable<MethodResult> get_nonce(RpcNode& node, const json::Value& params) {
  auto address = text_param(params, "address");
  if (!address) co_return make_err(missing_param("address"));
  const node::AccountView account = co_await node.account(*address);
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("confirmedNonce", decimal(account.confirmed_nonce));
  // The pending figure may be the lower one, so the larger wins: confirmed 5 with pending 3 gives
  // 5, confirmed 5 with pending 8 gives 8.
  out.add("nextNonce", decimal(std::max(account.confirmed_nonce, account.pending_nonce)));
  co_return out;
}

asio::awaitable<MethodResult> get_block(RpcNode& node, const json::Value& params) {
  auto height = count_param(params, "height");
  if (!height) co_return make_err(missing_param("height"));
  auto block = co_await node.block_at(*height);
  co_return block ? state::to_json_value(*block) : json::Value();
}

asio::awaitable<MethodResult> list_blocks(RpcNode& node, const json::Value& params) {
  std::uint64_t limit =
      std::min(count_param(params, "limit").value_or(LIST_BLOCKS_DEFAULT), LIST_BLOCKS_MAX);
  // The reply keeps the order in which the node returns the blocks.
  auto blocks = co_await node.recent_blocks(limit);
  json::Value list = json::Value::empty_array();
  for (const auto& block : blocks) list.push(state::to_json_value(block));
  json::Value out = json::Value::empty_object();
  out.add("blocks", std::move(list));
  co_return out;
}

asio::awaitable<MethodResult> get_tx(RpcNode& node, const json::Value& params) {
  auto text = text_param(params, "txHash");
  if (!text) co_return make_err(missing_param("txHash"));
  auto parsed = read_hash(*text);
  if (!parsed) co_return make_err(std::string(INVALID_TX_HASH));
  // `h` is the text for the reply and `hash` the key for the lookups.
  const auto& [h, hash] = *parsed;
  // The pending lookup comes first and the confirmed one is a separate await. A transaction mined
  // between the two can still be found by the second; in the opposite order it could be missed by
  // both.
  if (auto pending = co_await node.pending_tx(hash)) co_return pending_shape(h, *pending);
  if (auto found = co_await node.confirmed_tx(hash)) {
    // Block, position and tip all come from one lookup result, so the confirmation count is worked
    // out against the tip that belongs to that block.
    co_return confirmed_shape(h, found->block, found->block.txs[found->position],
                              found->tip_height);
  }
  json::Value out = json::Value::empty_object();
  out.add("found", json::Value(false));
  out.add("txHash", json::Value(h));
  co_return out;
}

asio::awaitable<MethodResult> get_block_by_hash(RpcNode& node, const json::Value& params) {
  auto text = text_param(params, "hash");
  if (!text) co_return make_err(missing_param("hash"));
  auto parsed = read_hash(*text);
  if (!parsed) co_return make_err(std::string(INVALID_BLOCK_HASH));
  // Only the bytes are needed here, as the reply does not echo the hash text.
  auto block = co_await node.block_by_hash(parsed->second);
  co_return block ? state::to_json_value(*block) : json::Value();
}

asio::awaitable<MethodResult> list_block_headers(RpcNode& node, const json::Value& params) {
  auto from = count_param(params, "fromHeight");
  if (!from) co_return make_err(missing_param("fromHeight"));
  const std::uint64_t count =
      std::min(count_param(params, "count").value_or(LIST_HEADERS_DEFAULT), LIST_HEADERS_MAX);
  json::Value headers = json::Value::empty_array();
  // A count of 0 is answered with an empty list without asking the node.
  if (count > 0) {
    for (const auto& block : co_await node.blocks_from(*from, count)) {
      headers.push(header_summary(block));
    }
  }
  json::Value out = json::Value::empty_object();
  out.add("headers", std::move(headers));
  co_return out;
}

}  // namespace rilo::rpc
