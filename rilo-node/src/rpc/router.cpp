#include "rpc/router.hpp"

#include <array>

#include "rpc/chain_methods.hpp"
#include "rpc/channel_methods.hpp"
#include "rpc/mining_methods.hpp"
#include "rpc/sign_methods.hpp"
#include "rpc/tx_methods.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

using Method = asio::awaitable<MethodResult> (*)(RpcNode&, const json::Value&);

asio::awaitable<MethodResult> verify_message_method(RpcNode&, const json::Value& params) {
  co_return verify_message(params);
}

struct Entry {
  std::string_view name;
  Method run;
};

constexpr std::array<Entry, 15> METHODS = {{
    {"rilo_chainInfo", chain_info_method},
    {"rilo_syncStatus", sync_status_method},
    {"rilo_getBalance", get_balance},
    {"rilo_getNonce", get_nonce},
    {"rilo_getBlock", get_block},
    {"rilo_listBlocks", list_blocks},
    {"rilo_getTx", get_tx},
    {"rilo_submitTx", submit_tx_method},
    {"rilo_faucet", faucet},
    {"rilo_verifyMessage", verify_message_method},
    {"rilo_getBlockTemplate", get_block_template},
    {"rilo_submitBlock", submit_block},
    {"rilo_getChannel", get_channel},
    {"rilo_listChannels", list_channels},
    {"rilo_listAddressTxs", list_address_txs},
}};

}  // namespace

asio::awaitable<MethodResult> dispatch_method(RpcNode& node, const std::string& method,
                                              const json::Value& params) {
  for (const Entry& entry : METHODS) {
    if (entry.name == method) {
      auto answer = co_await entry.run(node, params);
      co_return answer;
    }
  }
  co_return make_err(unknown_method(method));
}

std::shared_ptr<const RpcService> build_router(std::shared_ptr<RpcNode> node) {
  auto service = std::make_shared<RpcService>();
  service->health = [node]() -> asio::awaitable<json::Value> {
    co_return co_await node->chain_info();
  };
  service->dispatch = [node](const std::string& method,
                             const json::Value& params) -> asio::awaitable<MethodResult> {
    co_return co_await dispatch_method(*node, method, params);
  };
  service->prepare = [node]() -> asio::awaitable<void> { co_await node->catch_up_indexes(); };
  return service;
}

}  // namespace rilo::rpc
