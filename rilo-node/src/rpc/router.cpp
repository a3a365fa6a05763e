/*
 * Maps method names to handlers and packs them, with health and metrics, into the RpcService that
 * the HTTP layer calls. A request's name is looked up in a fixed table, and the index found
 * selects both the handler and its latency histogram. An unknown name ends one past the table,
 * where the shared histogram sits, and is answered with an error.
 */
#include "rpc/router.hpp"

#include <array>
#include <chrono>

#include "node/metrics.hpp"
#include "rpc/chain_methods.hpp"
#include "rpc/chain_tips_method.hpp"
#include "rpc/channel_methods.hpp"
#include "rpc/mining_methods.hpp"
#include "rpc/sign_methods.hpp"
#include "rpc/tx_methods.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

using Method = asio::awaitable<MethodResult> (*)(RpcNode&, const json::Value&);

// Message verification needs neither the node nor a suspension; this wrapper gives it the
// signature the table requires.
asio::awaitable<MethodResult> verify_message_method(RpcNode&, const json::Value& params) {
  co_return verify_message(params);
}

struct Entry {
  std::string_view name;
  Method run;
};

// The size must change together with the list. If it were larger than the list, the spare entries
// would have an empty name and a null handler, and a request with an empty method name would match
// one.
constexpr std::array<Entry, 19> METHODS = {{
    {"rilo_chainInfo", chain_info_method},
    {"rilo_syncStatus", sync_status_method},
    {"rilo_getBalance", get_balance},
    {"rilo_getNonce", get_nonce},
    {"rilo_getBlock", get_block},
    {"rilo_getBlockByHash", get_block_by_hash},
    {"rilo_getChainTips", get_chain_tips},
    {"rilo_listBlocks", list_blocks},
    {"rilo_listBlockHeaders", list_block_headers},
    {"rilo_getTx", get_tx},
    {"rilo_submitTx", submit_tx_method},
    {"rilo_listMempool", list_mempool},
    {"rilo_faucet", faucet},
    {"rilo_verifyMessage", verify_message_method},
    {"rilo_getBlockTemplate", get_block_template},
    {"rilo_submitBlock", submit_block},
    {"rilo_getChannel", get_channel},
    {"rilo_listChannels", list_channels},
    {"rilo_listAddressTxs", list_address_txs},
}};

// One latency histogram per method and one shared by every unknown name (so callers cannot
// grow the set of series), looked up once.
const std::array<node::LatencyHistogram, METHODS.size() + 1>& method_metrics() {
  // Built on the first call and shared afterwards; the language makes this initialisation run once
  // even when threads race to it.
  static const auto histograms = [] {
    std::array<node::LatencyHistogram, METHODS.size() + 1> out;
    for (std::size_t i = 0; i < METHODS.size(); ++i)
      out[i] = node::metrics().rpc_method(METHODS[i].name);
    // The extra last slot has the index that a failed lookup ends on.
    out[METHODS.size()] = node::metrics().rpc_method("unknown");
    return out;
  }();
  return histograms;
}

asio::awaitable<MethodResult> run_method(RpcNode& node, std::size_t index,
                                         const json::Value& params) {
  auto answer = co_await METHODS[index].run(node, params);
  co_return answer;
}

}  // namespace

asio::awaitable<MethodResult> dispatch_method(RpcNode& node, const std::string& method,
                                              const json::Value& params) {
  // Taken before the lookup, so the time spent searching, and on the first call building the
  // histograms, is counted too.
  const auto start = std::chrono::steady_clock::now();
  std::size_t index = 0;
  while (index < METHODS.size() && METHODS[index].name != method) ++index;
  // Recorded on every way out, a method that throws included.
  node::ScopedTimer timing(method_metrics()[index], start);
  // Tested after the timer exists, so unknown names are measured as well.
  if (index == METHODS.size()) co_return make_err(unknown_method(method));
  auto answer = co_await run_method(node, index, params);
  co_return answer;
}

// Each closure holds a share of the node, which keeps it alive as long as the service. The
// coroutines read that capture through the closure, so the service must outlive any call still
// running.
std::shared_ptr<const RpcService> build_router(std::shared_ptr<RpcNode> node) {
  auto service = std::make_shared<RpcService>();
  service->health = [node]() -> asio::awaitable<json::Value> {
    co_return co_await node->chain_info();
  };
  // The method name and params are passed on by reference, so the caller must keep both alive
  // until the answer has arrived.
  service->dispatch = [node](const std::string& method,
                             const json::Value& params) -> asio::awaitable<MethodResult> {
    co_return co_await dispatch_method(*node, method, params);
  };
  service->metrics = [node]() -> asio::awaitable<std::string> {
    co_return co_await node->metrics_text();
  };
  return service;
}

}  // namespace rilo::rpc
