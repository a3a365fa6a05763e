// The committed chain state inside PersistentChain, for the RPC methods (call with `chain` held).
#pragma once

#include "node/store_chain.hpp"
#include "rilo/state/chain_state.hpp"

namespace rilo::rpc {

inline const state::ChainState& committed_state(const node::PersistentChain& chain) {
  return chain.state();
}

}  // namespace rilo::rpc
