// The one JSON form of the state types: the store, the peer wire, the state root and (with
// members re-sorted) JSON-RPC results.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::state {

// "OPEN", "CLOSED" or "REFUNDED".
std::string_view channel_status_name(ChannelStatus status);

// Appends the compact form: members in declaration order (chain_state.hpp), u32/u64/u128 as
// bare integers with all their digits, status by name, recent_timestamps as an array, the maps
// as objects keyed by the map keys in map order. Cannot fail.
void append_json(std::string& out, const AccountState& account);
void append_json(std::string& out, const ChannelState& channel);
void append_json(std::string& out, const ChainState& state);
std::string to_json(const ChainState& state);

// Documents of the same form, for callers that embed them in larger results.
wire::json::Value to_json_value(const AccountState& account);
wire::json::Value to_json_value(const ChannelState& channel);

// Every field required except ChainState's cumulative_work (0 when absent): "missing field
// `x`", "duplicate field `x`", "unknown variant `x`, ..." for a status, "duplicate key `k`" for
// a map key given twice; unknown members skipped; an array of the values in declaration order
// accepted in place of an object. u128 fields take integers up to 2^128 - 1.
Result<ChainState, std::string> chain_state_from_json(std::string_view text);
Result<ChainState, std::string> chain_state_from_value(const wire::json::Value& value);
Result<AccountState, std::string> account_state_from_value(const wire::json::Value& value);
Result<ChannelState, std::string> channel_state_from_value(const wire::json::Value& value);

}  // namespace rilo::state
