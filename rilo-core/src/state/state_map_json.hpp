// Internal: the codecs of the state's two maps, shared by the state's JSON form and the state
// root so that both write the same bytes.
#pragma once

#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/json_fields.hpp"

namespace rilo::state::detail {

using AccountMapJson = wire::json::KeyedMap<wire::json::Nested<&account_state_from_value>>;
using ChannelMapJson = wire::json::KeyedMap<wire::json::Nested<&channel_state_from_value>>;

}  // namespace rilo::state::detail
