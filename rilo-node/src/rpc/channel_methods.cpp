#include "rpc/channel_methods.hpp"

#include <algorithm>
#include <vector>

#include "rilo/state/chain_state_json.hpp"
#include "rpc/chain_access.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {
namespace {

namespace asio = boost::asio;

constexpr std::uint64_t LIST_CHANNELS_DEFAULT = 20;
constexpr std::uint64_t LIST_CHANNELS_MAX = 100;

}  // namespace

asio::awaitable<MethodResult> get_channel(RpcContext& ctx, const json::Value& params) {
  auto id = text_param(params, "channelId");
  if (!id) co_return make_err(missing_param("channelId"));
  std::string_view key = *id;
  if (key.size() >= 2 && key.starts_with("0x")) key.remove_prefix(2);
  auto chain = co_await ctx.shared->chain.lock();
  const auto& channels = committed_state(*chain).channels;
  auto it = channels.find(key);
  co_return it == channels.end() ? json::Value() : state::to_json_value(it->second);
}

asio::awaitable<MethodResult> list_channels(RpcContext& ctx, const json::Value& params) {
  const std::uint64_t limit =
      std::min(count_param(params, "limit").value_or(LIST_CHANNELS_DEFAULT), LIST_CHANNELS_MAX);
  json::Value list = json::Value::empty_array();
  {
    auto chain = co_await ctx.shared->chain.lock();
    std::vector<const state::ChannelState*> records;
    for (const auto& [id, channel] : committed_state(*chain).channels) records.push_back(&channel);
    std::stable_sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
      return a->opened_height > b->opened_height;
    });
    records.resize(std::min<std::size_t>(records.size(), limit));
    for (const auto* channel : records) list.push(state::to_json_value(*channel));
  }
  json::Value out = json::Value::empty_object();
  out.add("channels", std::move(list));
  co_return out;
}

}  // namespace rilo::rpc
