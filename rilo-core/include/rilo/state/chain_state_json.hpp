// The one JSON form of the state types, used by the store, the peer wire, the
// state root and (with members re-sorted) JSON-RPC results.
//
// Writing is compact (no white space), members in declaration order of the types in
// chain_state.hpp, u64/u32/u128 as bare integers with all their digits (u128 up to 39,
// never strings or exponents), status as "OPEN"/"CLOSED"/"REFUNDED", recent_timestamps
// as an array, accounts and channels as objects keyed by the map keys in map order.
// The writers append straight to a string; no document is built.
//
// Reading takes an object or, in its place, an array of the values in declaration
// order. Every field is required except ChainState's cumulative_work (0 when absent).
// A missing field fails with "missing field `x`", a repeated one with
// "duplicate field `x`", an unknown status with "unknown variant `x`, expected one
// of ..."; members with other names are skipped. u128 fields accept integers beyond
// 2^64 up to 2^128 - 1 and refuse larger values, signs and fractions.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::state {

std::string_view channel_status_name(ChannelStatus status);

void append_json(std::string& out, const AccountState& account);
void append_json(std::string& out, const ChannelState& channel);
void append_json(std::string& out, const ChainState& state);
std::string to_json(const ChainState& state);

// Documents of the same form, for callers that embed them in larger results.
wire::json::Value to_json_value(const AccountState& account);
wire::json::Value to_json_value(const ChannelState& channel);

Result<ChainState, std::string> chain_state_from_json(std::string_view text);
Result<ChainState, std::string> chain_state_from_value(const wire::json::Value& value);
Result<AccountState, std::string> account_state_from_value(const wire::json::Value& value);
Result<ChannelState, std::string> channel_state_from_value(const wire::json::Value& value);

}  // namespace rilo::state
