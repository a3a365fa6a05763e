// channel list, channel show: channels as the node records them.
#include "amount/amount_parse.hpp"
#include "commands/channel_common.hpp"
#include "commands/commands.hpp"
#include "rilo/wire/decimal.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// The message for an empty list spells out this number by hand, so a change here needs one there
// as well.
constexpr std::uint64_t LIST_LIMIT = 100;  // the most the node returns

// An empty result means that the address is on neither side; the list command skips such channels
// and the show command leaves the role line out. The sender is tested first and would win if both
// sides were equal.
std::string role_of(const ChannelRecord& c, const std::string& me) {
  if (c.sender == me) return "sender";
  if (c.recipient == me) return "recipient";
  return "";
}

// Used by both list and show, so a channel has the same JSON members in either. Amounts are
// written as decimal text because they are 128 bits wide, while steps, times and heights are
// numbers. role may be empty.
json::Value channel_json(const ChannelRecord& c, const std::string& role) {
  json::Value v = json::Value::empty_object();
  v.add("channelId", json::Value(c.channel_id));
  v.add("role", json::Value(role));
  v.add("sender", json::Value(c.sender));
  v.add("recipient", json::Value(c.recipient));
  v.add("status", json::Value(c.status));
  v.add("depositPulse", json::Value(wire::format_u128(c.deposit_pulse)));
  v.add("unitPricePulse", json::Value(wire::format_u128(c.unit_price_pulse)));
  v.add("maxSteps", json::Value::from_u64(c.max_steps));
  v.add("stepsSettled", json::Value::from_u64(c.steps_settled));
  v.add("settledPulse", json::Value(wire::format_u128(c.settled_amount_pulse)));
  v.add("expiresAt", json::Value::from_u64(c.expires_at));
  v.add("openedHeight", json::Value::from_u64(c.opened_height));
  return v;
}

// Uses the same boundary as cmd_channel_refund: at the very second of expiry the channel is
// expired. Testing first also keeps the unsigned difference from wrapping. At 1000, an expiry of
// 1060 gives "in 60 s".
std::string expiry_text(std::uint64_t expires_at) {
  const std::uint64_t now = unix_now();
  if (now >= expires_at) return "expired";
  return "in " + std::to_string(expires_at - now) + " s";
}

}  // namespace

// The node is asked for the latest channels in general and the filter by address runs here, so an
// older channel of this wallet can be missing from the list although show still finds it by id.
CommandResult cmd_channel_list(Context& ctx) {
  RILO_TRY(ctx.args().check_known({}, 2));
  auto me = ctx.address();
  if (!me) return make_err(std::move(me).error());
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto records = list_channels(*node, LIST_LIMIT);
  if (!records) return make_err(std::move(records).error());
  json::Value out = json::Value::empty_object();
  json::Value list = json::Value::empty_array();
  std::string text;
  for (const auto& v : *records) {
    // The role is known only after a record has been read, so one unreadable record ends the whole
    // command, even if it belongs to other parties.
    auto c = read_channel_record(v);
    if (!c) return make_err(std::move(c).error());
    const std::string role = role_of(*c, *me);
    if (role.empty()) continue;
    list.push(channel_json(*c, role));
    // The line shows the first 16 of the id's 64 digits to stay short. Commands that take --id
    // need the full id, which the JSON output carries.
    text += c->channel_id.substr(0, 16) + "…  " + role + "  " + c->status + "  deposit " +
            display_rilo(c->deposit_pulse) + " RILO  settled " + std::to_string(c->steps_settled) +
            "/" + std::to_string(c->max_steps) + " steps  " +
            (c->status == "OPEN" ? expiry_text(c->expires_at) : "") + "\n";
  }
  // Every channel kept adds a line, so empty text means that none matched; the JSON then holds an
  // empty array.
  if (text.empty()) text = "no channels of " + *me + " among the latest 100\n";
  out.add("address", json::Value(*me));
  out.add("channels", std::move(list));
  ctx.print(out, text);
  return {};
}

CommandResult cmd_channel_show(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"id"}, 2));
  auto id = channel_id_from_args(ctx.args());
  if (!id) return make_err(std::move(id).error());
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto c = fetch_channel(*node, *id);
  if (!c) return make_err(std::move(c).error());
  auto me = ctx.address();  // no wallet file: shown without a role
  const std::string role = me ? role_of(*c, *me) : "";
  // The time left is shown here whatever the status, while the list shows it only for OPEN
  // channels. The last line appears only when this wallet is a party to the channel.
  ctx.print(channel_json(*c, role),
            "channel    " + c->channel_id + "\nstatus     " + c->status + "\nsender     " +
                c->sender + "\nrecipient  " + c->recipient + "\ndeposit    " +
                display_rilo(c->deposit_pulse) + " RILO (" + std::to_string(c->max_steps) +
                " steps x " + display_rilo(c->unit_price_pulse) + " RILO)\nsettled    " +
                display_rilo(c->settled_amount_pulse) + " RILO for " +
                std::to_string(c->steps_settled) + " steps\nexpires    " +
                std::to_string(c->expires_at) + " (" + expiry_text(c->expires_at) +
                ")\nopened at  block " + std::to_string(c->opened_height) + "\n" +
                (role.empty() ? "" : "this wallet is the " + role + "\n"));
  return {};
}

}  // namespace rilo::wallet
