#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

// rilo_getChannel: "channelId" (text, required; one leading "0x" dropped, nothing else
// changed): the channel record of the committed state, or null.
boost::asio::awaitable<MethodResult> get_channel(RpcNode& node, const json::Value& params);
// rilo_listChannels: "limit" (default 20, at most 100, 0 gives none): the records, closed and
// refunded ones too, by opened height, highest first, ties in ascending channel id.
boost::asio::awaitable<MethodResult> list_channels(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
