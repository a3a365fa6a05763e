/*
 * Writes the ledger state, its accounts and its channels as compact JSON text. Each append_json
 * overload opens an ObjectWriter on the caller's string; its constructor and destructor write the
 * braces, so members appear in call order. The ChainState overload reaches the account and channel
 * overloads through append_map_json, and to_json wraps it with a reserved string. to_json_value
 * parses the text of a single account or channel back into a json::Value.
 */
#include <string>

#include "rilo/state/chain_state_json.hpp"
#include "state_json_writer.hpp"

namespace rilo::state {

namespace json = wire::json;
using detail::ObjectWriter;

std::string_view channel_status_name(ChannelStatus status) {
  switch (status) {
    case ChannelStatus::Open:
      return "OPEN";
    case ChannelStatus::Closed:
      return "CLOSED";
    case ChannelStatus::Refunded:
      return "REFUNDED";
  }
  // Reached when status holds a value outside the cases above; it is then written as OPEN.
  return "OPEN";
}

void append_json(std::string& out, const AccountState& account) {
  ObjectWriter w(out);
  w.amount("balance_pulse", account.balance_pulse);
  w.u64("nonce", account.nonce);
}

void append_json(std::string& out, const ChannelState& c) {
  ObjectWriter w(out);
  w.str("channel_id", c.channel_id);
  w.str("sender", c.sender);
  w.str("recipient", c.recipient);
  w.amount("deposit_pulse", c.deposit_pulse);
  w.str("root_hash_hex", c.root_hash_hex);
  w.u64("max_steps", c.max_steps);
  w.amount("unit_price_pulse", c.unit_price_pulse);
  w.u64("expires_at", c.expires_at);
  w.str("status", channel_status_name(c.status));
  w.amount("settled_amount_pulse", c.settled_amount_pulse);
  w.u64("steps_settled", c.steps_settled);
  w.u64("opened_height", c.opened_height);
}

void append_json(std::string& out, const ChainState& s) {
  ObjectWriter w(out);
  w.u64("chain_id", s.chain_id);
  w.u64("height", s.height);
  w.str("tip_hash", s.tip_hash);
  w.u64("difficulty", s.difficulty);
  // key returns the buffer w itself writes to, so the array is appended in place after the name
  // and colon: timestamps 5 and 7 give [5,7], and an empty list gives [].
  std::string& ts = w.key("recent_timestamps");
  ts += '[';
  for (std::size_t i = 0; i < s.recent_timestamps.size(); ++i) {
    if (i != 0) ts += ',';
    json::append_u64(ts, s.recent_timestamps[i]);
  }
  ts += ']';
  w.amount("total_minted_pulse", s.total_minted_pulse);
  w.amount("total_burned_pulse", s.total_burned_pulse);
  w.amount("cumulative_work", s.cumulative_work);
  // The whole text stays in memory here, so no_flush leaves the buffer alone between entries.
  detail::append_map_json(w.key("accounts"), s.accounts, detail::no_flush);
  detail::append_map_json(w.key("channels"), s.channels, detail::no_flush);
}

std::string to_json(const ChainState& state) {
  std::string out;
  // About 110 bytes per account and 500 per channel: one allocation in the common case.
  out.reserve(256 + state.accounts.size() * 112 + state.channels.size() * 512);
  append_json(out, state);
  return out;
}

namespace {

// Parsing our own compact text keeps one list of members; these documents are small.
template <typename T>
json::Value parsed_form(const T& item) {
  std::string text;
  append_json(text, item);
  auto parsed = json::parse(text);
  // A text that fails to parse becomes a JSON null instead of an error.
  return parsed.ok() ? std::move(parsed).value() : json::Value();
}

}  // namespace

json::Value to_json_value(const AccountState& account) {
  return parsed_form(account);
}
json::Value to_json_value(const ChannelState& channel) {
  return parsed_form(channel);
}

}  // namespace rilo::state
