// The two commitments of a block header.
//
// ChainState::compute_state_root (chain_state.hpp): lowercase hex of SHA3-256 of the
// compact text `[<accounts>,<channels>,<total_burned_pulse>]` in the state's JSON form,
// hashed as it is written (no document, no full-text buffer). Only these three fields
// enter it.
//
// ChainState::compute_tx_root: for an empty list, hex SHA3-256 of EMPTY_TXS_TAG;
// otherwise hex SHA3-256 of the concatenated 32-byte transaction hashes, in order. The
// first transaction whose signing preimage cannot be built ends it with that WireError
// (StateError Wire). The genesis block instead carries hex SHA3-256 of
// GENESIS_EMPTY_TXS_TAG.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/types.hpp"

namespace rilo::state {

inline constexpr std::string_view EMPTY_TXS_TAG = "RILO_EMPTY_TXS";
inline constexpr std::string_view GENESIS_EMPTY_TXS_TAG = "RILO_GENESIS_EMPTY_TXS";

// The tx_root of the genesis block: hex SHA3-256 of GENESIS_EMPTY_TXS_TAG.
std::string genesis_tx_root();

}  // namespace rilo::state
