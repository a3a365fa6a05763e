/*
 * Serves channel records from the node as JSON, either one by id or a list. An unknown id gives
 * null rather than an error, and the list keeps the order the node returns.
 */
#include "rpc/channel_methods.hpp"

#include <algorithm>
#include <vector>

#include "rilo/state/chain_state_json.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

constexpr std::uint64_t LIST_CHANNELS_DEFAULT = 20;
constexpr std::uint64_t LIST_CHANNELS_MAX = 100;

}  // namespace

asio::awaitable<MethodResult> get_channel(RpcNode& node, const json::Value& params) {
  auto id = text_param(params, "channelId");
  if (!id) co_return make_err(missing_param("channelId"));
  std::string_view key = *id;
  // Removes one prefix only, and only in lower case: "0xab" becomes "ab", "0x0xab" becomes "0xab",
  // and "0Xab" stays as it is.
  if (key.size() >= 2 && key.starts_with("0x")) key.remove_prefix(2);
  auto channel = co_await node.channel(std::string(key));
  co_return channel ? state::to_json_value(*channel) : json::Value();
}

asio::awaitable<MethodResult> list_channels(RpcNode& node, const json::Value& params) {
  // The cap is applied after the default, so an explicit 0 is passed on as 0.
  const std::uint64_t limit =
      std::min(count_param(params, "limit").value_or(LIST_CHANNELS_DEFAULT), LIST_CHANNELS_MAX);
  json::Value list = json::Value::empty_array();
  for (const auto& channel : co_await node.channels_newest_first(limit)) {
    list.push(state::to_json_value(channel));
  }
  json::Value out = json::Value::empty_object();
  out.add("channels", std::move(list));
  co_return out;
}

}  // namespace rilo::rpc
