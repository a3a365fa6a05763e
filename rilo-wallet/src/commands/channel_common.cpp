/*
 * Turns what the channel commands receive from outside, a typed id and the node's JSON, into
 * checked values. The id is normalised first; fetch_channel then asks the node for it and passes
 * the answer through read_channel_record, which the list command also calls directly for each row.
 * Errors come back as text meant for the user, and nothing is kept between calls.
 */
#include "commands/channel_common.hpp"

#include <cctype>
#include <chrono>

#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/hex.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {

Result<std::string, std::string> channel_id_from_args(const Args& args) {
  auto text = args.required("id");
  if (!text) return make_err(std::move(text).error());
  std::string id = *text;
  // Strips the lower-case prefix only: "0X" stays and fails the length test below.
  if (id.compare(0, 2, "0x") == 0) id.erase(0, 2);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be.
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Callers rely on this test: close and refund decode the returned id again and dereference the
  // result unchecked.
  if (id.size() != 64 || !wire::decode_hex32(id)) {
    return make_err("the channel id '" + *text + "' is not 64 hex digits");
  }
  return id;
}

Result<ChannelRecord, std::string> read_channel_record(const wire::json::Value& v) {
  // The answer is the state's channel record; the library's reader checks every member.
  const std::string unreadable = "unexpected answer from the node: bad channel record";
  auto channel = state::channel_state_from_value(v);
  if (!channel) return make_err(unreadable);
  // The root arrives as hex text and is kept as 32 bytes, the form verify_keccak_chain takes.
  auto root = wire::decode_hex32(channel->root_hash_hex);
  if (!root) return make_err(unreadable);
  ChannelRecord c;
  c.channel_id = std::move(channel->channel_id);
  c.sender = std::move(channel->sender);
  c.recipient = std::move(channel->recipient);
  c.root = *root;
  c.status = std::string(state::channel_status_name(channel->status));
  c.deposit_pulse = channel->deposit_pulse;
  c.unit_price_pulse = channel->unit_price_pulse;
  c.settled_amount_pulse = channel->settled_amount_pulse;
  c.max_steps = channel->max_steps;
  c.steps_settled = channel->steps_settled;
  c.expires_at = channel->expires_at;
  c.opened_height = channel->opened_height;
  return c;
}

Result<ChannelRecord, std::string> fetch_channel(const NodeClient& node,
                                                 const std::string& channel_id) {
  auto record = get_channel(node, channel_id);
  if (!record) return make_err(std::move(record).error());
  // A JSON null is a successful answer that means no such channel, unlike the failed call handled
  // above.
  if (record->is_null()) {
    return make_err("unknown channel " + channel_id +
                    " (the node has no such channel; if it was just opened, wait for a block)");
  }
  return read_channel_record(*record);
}

std::uint64_t unix_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // A clock set before 1970 gives a negative count; cast directly, -1 would become
  // 18446744073709551615 and make every channel look expired.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

}  // namespace rilo::wallet
