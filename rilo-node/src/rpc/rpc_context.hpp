// What every JSON-RPC method works with: the node's shared state, and the RPC layer's own
// indexes of the stored chain (read and brought up to the tip only while `chain` is held).
#pragma once

#include <memory>

#include "node/shared.hpp"
#include "rpc/address_index.hpp"
#include "rpc/tx_index.hpp"

namespace rilo::rpc {

struct RpcContext {
  std::shared_ptr<node::NodeShared> shared;
  TxIndex tx_index;
  AddressIndex address_index;
};

}  // namespace rilo::rpc
