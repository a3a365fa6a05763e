#include "commands/channel_common.hpp"

#include <cctype>
#include <chrono>

#include "rilo/wire/hex.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {

Result<std::string, std::string> channel_id_from_args(const Args& args) {
  auto text = args.required("id");
  if (!text) return make_err(std::move(text).error());
  std::string id = *text;
  if (id.compare(0, 2, "0x") == 0) id.erase(0, 2);
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (id.size() != 64 || !wire::decode_hex32(id)) {
    return make_err("the channel id '" + *text + "' is not 64 hex digits");
  }
  return id;
}

Result<ChannelRecord, std::string> read_channel_record(const wire::json::Value& v) {
  ChannelRecord c;
  auto id = string_member(v, "channel_id");
  auto sender = string_member(v, "sender");
  auto recipient = string_member(v, "recipient");
  auto root_hex = string_member(v, "root_hash_hex");
  auto status = string_member(v, "status");
  auto deposit = decimal_member(v, "deposit_pulse");
  auto price = decimal_member(v, "unit_price_pulse");
  auto settled = decimal_member(v, "settled_amount_pulse");
  auto max_steps = integer_member(v, "max_steps");
  auto steps_settled = integer_member(v, "steps_settled");
  auto expires = integer_member(v, "expires_at");
  auto opened = integer_member(v, "opened_height");
  for (auto* r : {&id, &sender, &recipient, &root_hex, &status}) {
    if (!*r) return make_err(r->error());
  }
  for (auto* r : {&deposit, &price, &settled}) {
    if (!*r) return make_err(r->error());
  }
  for (auto* r : {&max_steps, &steps_settled, &expires, &opened}) {
    if (!*r) return make_err(r->error());
  }
  auto root = wire::decode_hex32(*root_hex);
  if (!root || *max_steps > UINT32_MAX || *steps_settled > UINT32_MAX) {
    return make_err(std::string("unexpected answer from the node: bad channel record"));
  }
  c.channel_id = *id;
  c.sender = *sender;
  c.recipient = *recipient;
  c.root = *root;
  c.status = *status;
  c.deposit_pulse = *deposit;
  c.unit_price_pulse = *price;
  c.settled_amount_pulse = *settled;
  c.max_steps = static_cast<std::uint32_t>(*max_steps);
  c.steps_settled = static_cast<std::uint32_t>(*steps_settled);
  c.expires_at = *expires;
  c.opened_height = *opened;
  return c;
}

Result<ChannelRecord, std::string> fetch_channel(const NodeClient& node,
                                                 const std::string& channel_id) {
  auto record = get_channel(node, channel_id);
  if (!record) return make_err(std::move(record).error());
  if (record->is_null()) {
    return make_err("unknown channel " + channel_id +
                    " (the node has no such channel; if it was just opened, wait for a block)");
  }
  return read_channel_record(*record);
}

std::uint64_t unix_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

}  // namespace rilo::wallet
