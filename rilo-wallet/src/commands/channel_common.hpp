// Pieces shared by the channel commands.
//   channel_id_from_args  --id as 64 hex digits (optional "0x", either case), normalised to
//                         lower case: the form the node keys its channels by.
//   ChannelRecord         the node's channel record ("rilo_getChannel"), read and checked.
//   fetch_channel         the record, or "unknown channel ID" when the node has none.
//   unix_now              the wall clock in Unix seconds.
#pragma once

#include <cstdint>
#include <string>

#include "cli/args.hpp"
#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/json.hpp"
#include "rpc/node_client.hpp"

namespace rilo::wallet {

struct ChannelRecord {
  std::string channel_id;
  std::string sender;
  std::string recipient;
  u128 deposit_pulse = 0;
  Hash32 root{};
  std::uint32_t max_steps = 0;
  u128 unit_price_pulse = 0;
  std::uint64_t expires_at = 0;
  std::string status;  // "OPEN", "CLOSED", "REFUNDED"
  u128 settled_amount_pulse = 0;
  std::uint32_t steps_settled = 0;
  std::uint64_t opened_height = 0;
};

Result<std::string, std::string> channel_id_from_args(const Args& args);
Result<ChannelRecord, std::string> read_channel_record(const wire::json::Value& v);
Result<ChannelRecord, std::string> fetch_channel(const NodeClient& node,
                                                 const std::string& channel_id);
std::uint64_t unix_now();

}  // namespace rilo::wallet
