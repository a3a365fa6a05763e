/*
 * Writes and reads accounts, channels and the whole chain state as JSON, driven by one constant
 * field table per type. The chain state table nests the other two types through map codecs, and
 * channel status travels as a name instead of a number. Text reading parses the document first and
 * then passes the value to the same reader that nested use relies on.
 */
#include "rilo/state/chain_state_json.hpp"

#include <array>

#include "rilo/wire/json_fields.hpp"
#include "state_map_json.hpp"

namespace rilo::state {

namespace json = wire::json;

namespace {

using json::field;

// Positions must match the numeric values of ChannelStatus, because writing indexes this array by
// the status and reading casts the found index back. Reordering the names would change the meaning
// of stored channels.
constexpr std::array<std::string_view, 3> STATUS_NAMES{"OPEN", "CLOSED", "REFUNDED"};

// ChannelStatus as one of its names, in the order of the enumeration.
struct StatusJson {
  static void write(std::string& out, ChannelStatus status) {
    json::append_quoted(out, channel_status_name(status));
  }
  static json::Value value(ChannelStatus status) {
    return json::Value(channel_status_name(status));
  }
  // The variant reader returns a position in STATUS_NAMES, so "REFUNDED" gives 2, which is cast to
  // the status with that value. On an error `out` keeps its old value.
  static json::ReadStatus read(const json::Value& v, ChannelStatus& out) {
    auto index = json::read_unit_variant(v, "ChannelStatus", STATUS_NAMES);
    if (!index) return make_err(std::move(index).error());
    out = static_cast<ChannelStatus>(*index);
    return {};
  }
};

constexpr auto ACCOUNT =
    json::record("AccountState", field("balance_pulse", &AccountState::balance_pulse),
                 field("nonce", &AccountState::nonce));

// Of these fields only the status needs a codec of its own.
constexpr auto CHANNEL = json::record(
    "ChannelState", field("channel_id", &ChannelState::channel_id),
    field("sender", &ChannelState::sender), field("recipient", &ChannelState::recipient),
    field("deposit_pulse", &ChannelState::deposit_pulse),
    field("root_hash_hex", &ChannelState::root_hash_hex),
    field("max_steps", &ChannelState::max_steps),
    field("unit_price_pulse", &ChannelState::unit_price_pulse),
    field("expires_at", &ChannelState::expires_at),
    field<StatusJson>("status", &ChannelState::status),
    field("settled_amount_pulse", &ChannelState::settled_amount_pulse),
    field("steps_settled", &ChannelState::steps_settled),
    field("opened_height", &ChannelState::opened_height));

// cumulative_work is the one field declared optional, unlike its counterpart in the BlockUndo
// table. recent_timestamps is a plain sequence, while accounts and channels go through the map
// codecs from state_map_json.hpp.
constexpr auto CHAIN_STATE = json::record(
    "ChainState", field("chain_id", &ChainState::chain_id), field("height", &ChainState::height),
    field("tip_hash", &ChainState::tip_hash), field("difficulty", &ChainState::difficulty),
    field<json::Sequence<>>("recent_timestamps", &ChainState::recent_timestamps),
    field("total_minted_pulse", &ChainState::total_minted_pulse),
    field("total_burned_pulse", &ChainState::total_burned_pulse),
    json::optional_field("cumulative_work", &ChainState::cumulative_work),
    field<detail::AccountMapJson>("accounts", &ChainState::accounts),
    field<detail::ChannelMapJson>("channels", &ChainState::channels));

}  // namespace

// A value past the end of the table falls back to the first name, so 1 gives "CLOSED" and 7 gives
// "OPEN". The view points at a string literal and stays valid after the call.
std::string_view channel_status_name(ChannelStatus status) {
  const auto index = static_cast<std::size_t>(status);
  return index < STATUS_NAMES.size() ? STATUS_NAMES[index] : STATUS_NAMES[0];
}

void append_json(std::string& out, const AccountState& account) {
  json::append_record(out, ACCOUNT, account);
}

void append_json(std::string& out, const ChannelState& channel) {
  json::append_record(out, CHANNEL, channel);
}

void append_json(std::string& out, const ChainState& state) {
  json::append_record(out, CHAIN_STATE, state);
}

// With 10 accounts and 2 channels the reserve is 256 + 1120 + 1024 = 2400 bytes. It is only a
// starting capacity: a longer text still comes out whole, at the cost of a further allocation.
std::string to_json(const ChainState& state) {
  std::string out;
  // About 110 bytes per account and 500 per channel: one allocation in the common case.
  out.reserve(256 + state.accounts.size() * 112 + state.channels.size() * 512);
  append_json(out, state);
  return out;
}

json::Value to_json_value(const AccountState& account) {
  return json::record_value(ACCOUNT, account);
}

json::Value to_json_value(const ChannelState& channel) {
  return json::record_value(CHANNEL, channel);
}

// Besides serving callers directly, this reader and the channel one are the functions the undo
// record's nested priors are read with, so a change to either table also changes the stored undo
// format.
Result<AccountState, std::string> account_state_from_value(const json::Value& value) {
  return json::read_record_as(value, ACCOUNT);
}

Result<ChannelState, std::string> channel_state_from_value(const json::Value& value) {
  return json::read_record_as(value, CHANNEL);
}

Result<ChainState, std::string> chain_state_from_value(const json::Value& value) {
  return json::read_record_as(value, CHAIN_STATE);
}

// Syntax errors and field errors both come back as the error string of the one Result.
Result<ChainState, std::string> chain_state_from_json(std::string_view text) {
  return json::read_text(text, chain_state_from_value);
}

}  // namespace rilo::state
