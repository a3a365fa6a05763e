#include "rpc/chain_methods.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "rilo/state/block.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction_json.hpp"
#include "rpc/chain_access.hpp"
#include "rpc/chain_indexes.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

constexpr std::uint64_t LIST_BLOCKS_DEFAULT = 15;
constexpr std::uint64_t LIST_BLOCKS_MAX = 100;
constexpr std::string_view INVALID_TX_HASH = "invalid 'txHash': expected 64 hex chars";

json::Value decimal(u128 v) {
  return json::Value(wire::format_u128(v));
}

// The normalised hash text and its bytes, or nothing for a malformed hash.
std::optional<std::pair<std::string, Hash32>> read_tx_hash(std::string_view text) {
  std::string h(normalise_hex(text));
  std::transform(h.begin(), h.end(), h.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (h.size() != 64) return std::nullopt;
  auto bytes = wire::decode_hex(h);
  if (!bytes.ok() || bytes.value().size() != 32) return std::nullopt;
  Hash32 hash{};
  std::copy(bytes.value().begin(), bytes.value().end(), hash.begin());
  return std::pair{std::move(h), hash};
}

bool has_hash(const wire::SignedTransaction& tx, const Hash32& hash) {
  auto h = wire::tx_hash(tx);
  return h.ok() && h.value() == hash;
}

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
  out.add("confirmations", json::Value::from_u64(tip - block.header.height + 1));
  out.add("timestamp", json::Value::from_u64(block.header.timestamp));
  out.add("tx", wire::to_json_value(tx));
  return out;
}

const wire::SignedTransaction* find_in_block(const state::Block& block, const Hash32& hash) {
  for (const auto& tx : block.txs) {
    if (has_hash(tx, hash)) return &tx;
  }
  return nullptr;
}

// The block holding `hash` at the indexed height, or by scanning from the tip downward should
// the store ever disagree with the index.
std::optional<std::pair<state::Block, std::size_t>> locate(TxIndex& index,
                                                           node::PersistentChain& chain,
                                                           const Hash32& hash) {
  auto at = [&](std::uint64_t height) -> std::optional<std::pair<state::Block, std::size_t>> {
    auto block = chain.get_block(height);
    if (!block) return std::nullopt;
    const auto* tx = find_in_block(*block, hash);
    if (tx == nullptr) return std::nullopt;
    auto position = static_cast<std::size_t>(tx - block->txs.data());
    return std::pair{std::move(*block), position};
  };
  auto indexed = index.find(hash);
  if (!indexed) return std::nullopt;
  if (auto found = at(*indexed)) return found;
  for (std::uint64_t height = committed_state(chain).height + 1; height-- > 0;) {
    if (auto found = at(height)) return found;
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<MethodResult> chain_info_method(RpcContext& ctx, const json::Value&) {
  auto answer = co_await ctx.shared->chain_info();
  co_return answer;
}

asio::awaitable<MethodResult> get_balance(RpcContext& ctx, const json::Value& params) {
  auto address = text_param(params, "address");
  if (!address) co_return make_err(missing_param("address"));
  u128 balance = 0;
  {
    auto chain = co_await ctx.shared->chain.lock();
    balance = committed_state(*chain).get_balance(*address);
  }
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("balancePulse", decimal(balance));
  co_return out;
}

asio::awaitable<MethodResult> get_nonce(RpcContext& ctx, const json::Value& params) {
  auto address = text_param(params, "address");
  if (!address) co_return make_err(missing_param("address"));
  std::uint64_t confirmed = 0;
  std::uint64_t pending = 0;
  {
    auto chain = co_await ctx.shared->chain.lock();
    confirmed = committed_state(*chain).get_nonce(*address);
    pending = co_await ctx.shared->pending_nonce_for(*address);
  }
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("confirmedNonce", decimal(confirmed));
  out.add("nextNonce", decimal(std::max(confirmed, pending)));
  co_return out;
}

asio::awaitable<MethodResult> get_block(RpcContext& ctx, const json::Value& params) {
  auto height = count_param(params, "height");
  if (!height) co_return make_err(missing_param("height"));
  std::optional<state::Block> block;
  {
    auto chain = co_await ctx.shared->chain.lock();
    block = chain->get_block(*height);
  }
  co_return block ? state::to_json_value(*block) : json::Value();
}

asio::awaitable<MethodResult> list_blocks(RpcContext& ctx, const json::Value& params) {
  std::uint64_t limit =
      std::min(count_param(params, "limit").value_or(LIST_BLOCKS_DEFAULT), LIST_BLOCKS_MAX);
  std::vector<state::Block> blocks;
  {
    auto chain = co_await ctx.shared->chain.lock();
    blocks = chain->recent_blocks(limit);
  }
  json::Value list = json::Value::empty_array();
  for (const auto& block : blocks) list.push(state::to_json_value(block));
  json::Value out = json::Value::empty_object();
  out.add("blocks", std::move(list));
  co_return out;
}

asio::awaitable<MethodResult> get_tx(RpcContext& ctx, const json::Value& params) {
  auto text = text_param(params, "txHash");
  if (!text) co_return make_err(missing_param("txHash"));
  auto parsed = read_tx_hash(*text);
  if (!parsed) co_return make_err(std::string(INVALID_TX_HASH));
  const auto& [h, hash] = *parsed;
  {
    auto mempool = co_await ctx.shared->mempool.lock();
    for (const auto& tx : mempool->transactions()) {
      if (has_hash(tx, hash)) co_return pending_shape(h, tx);
    }
  }
  {
    auto chain = co_await ctx.shared->chain.lock();
    if (chain->has_any_blocks()) {
      catch_up_indexes(ctx, *chain);
      if (auto found = locate(ctx.tx_index, *chain, hash)) {
        const auto& [block, position] = *found;
        co_return confirmed_shape(h, block, block.txs[position], committed_state(*chain).height);
      }
    }
  }
  json::Value out = json::Value::empty_object();
  out.add("found", json::Value(false));
  out.add("txHash", json::Value(h));
  co_return out;
}

}  // namespace rilo::rpc
