// rilo_getChannel and rilo_listChannels: payment channel records of the committed state,
// read under `chain`. Channels are never deleted, so closed and refunded ones are listed too.
//   rilo_getChannel   "channelId" (text, required; one leading "0x" dropped, nothing else
//                     changed): the record, or null.
//   rilo_listChannels "limit" (default 20, at most 100, 0 gives none): the records ordered by
//                     opened_height, highest first, ties in ascending channel id.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "rpc/envelope.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

boost::asio::awaitable<MethodResult> get_channel(RpcNode& node, const json::Value& params);
boost::asio::awaitable<MethodResult> list_channels(RpcNode& node, const json::Value& params);

}  // namespace rilo::rpc
