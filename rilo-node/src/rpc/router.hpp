// build_router: the HTTP service of the node. "/health" answers chain_info, "/rpc" runs
// dispatch_method, and `prepare` indexes the stored chain; all work through the one counted
// reference to the shared state held here.
#pragma once

#include <memory>

#include "node/shared.hpp"
#include "rpc/rpc_service.hpp"

namespace rilo::rpc {

std::shared_ptr<const RpcService> build_router(std::shared_ptr<node::NodeShared> shared);

}  // namespace rilo::rpc
