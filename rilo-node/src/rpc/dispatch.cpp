/*
 * Finds a method by name in a fixed table and awaits its function with the caller's context and
 * parameters. The list of names is derived from the same table, so the two cannot differ.
 */
#include "rpc/dispatch.hpp"

#include <array>

#include "rpc/address_history.hpp"
#include "rpc/chain_methods.hpp"
#include "rpc/channel_methods.hpp"
#include "rpc/mining_methods.hpp"
#include "rpc/sign_methods.hpp"
#include "rpc/tx_methods.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

using Method = asio::awaitable<MethodResult> (*)(RpcContext&, const json::Value&);

// Adapts verify_message, which needs no context, to the signature the table's function pointers
// share.
asio::awaitable<MethodResult> verify_message_method(RpcContext&, const json::Value& params) {
  co_return verify_message(params);
}

struct Entry {
  std::string_view name;
  Method run;
};

// The size must equal the number of entries. One entry too many does not compile; one too few
// leaves a slot with an empty name and a null function, which an empty method name would match.
constexpr std::array<Entry, 14> METHODS = {{
    {"rilo_chainInfo", chain_info_method},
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

constexpr auto NAMES = [] {
  std::array<std::string_view, METHODS.size()> names{};
  for (std::size_t i = 0; i < METHODS.size(); ++i) names[i] = METHODS[i].name;
  return names;
}();

}  // namespace

asio::awaitable<MethodResult> dispatch_method(RpcContext& ctx, const std::string& method,
                                              const json::Value& params) {
  for (const Entry& entry : METHODS) {
    if (entry.name == method) {
      auto answer = co_await entry.run(ctx, params);
      co_return answer;
    }
  }
  co_return make_err(unknown_method(method));
}

std::span<const std::string_view> method_names() {
  // NAMES has static storage, so the returned span stays valid for the whole run.
  return NAMES;
}

}  // namespace rilo::rpc
