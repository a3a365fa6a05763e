#include "rpc/mining_methods.hpp"

#include <chrono>
#include <vector>

#include "rilo/state/block.hpp"
#include "rilo/state/candidate.hpp"
#include "rpc/chain_access.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

std::uint64_t unix_now() {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

}  // namespace

asio::awaitable<MethodResult> get_block_template(RpcContext& ctx, const json::Value& params) {
  std::string miner = text_param(params, "minerAddress").value_or(ctx.shared->miner_address);
  const std::uint64_t timestamp = unix_now();
  std::vector<wire::SignedTransaction> pending;
  {
    auto mempool = co_await ctx.shared->mempool.lock();
    pending = mempool->transactions();
  }
  auto chain = co_await ctx.shared->chain.lock();
  // The shared cache spares re-verifying signatures already checked at admission.
  auto candidate = committed_state(*chain).build_candidate_block(
      miner, std::move(pending), timestamp, &ctx.shared->signatures);
  if (!candidate.ok()) co_return make_err(candidate.error().display());
  co_return state::to_json_value(candidate.value().block);
}

asio::awaitable<MethodResult> submit_block(RpcContext& ctx, const json::Value& params) {
  auto block = state::block_from_value(params);
  if (!block.ok()) co_return make_err(std::move(block).error());
  const std::uint64_t height = block.value().header.height;
  std::string hash = block.value().hash;
  auto outcome = co_await ctx.shared->accept_block_from_peer(std::move(block).value());
  if (!outcome.ok()) co_return make_err(std::move(outcome).error());
  if (!outcome.value()) co_return make_err(std::string("block rejected or stale"));
  json::Value out = json::Value::empty_object();
  out.add("accepted", json::Value(true));
  out.add("height", json::Value::from_u64(height));
  out.add("hash", json::Value(std::move(hash)));
  co_return out;
}

}  // namespace rilo::rpc
