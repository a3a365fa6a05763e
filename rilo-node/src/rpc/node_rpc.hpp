#pragma once

#include <memory>

#include "node/node.hpp"
#include "rpc/rpc_node.hpp"

namespace rilo::rpc {

// The node seen as an RpcNode, for the router. Each operation is one Node call.
std::shared_ptr<RpcNode> node_rpc(std::shared_ptr<node::Node> node);

}  // namespace rilo::rpc
