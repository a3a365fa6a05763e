// Keeps the RPC layer's indexes (transactions by hash, blocks by address) level with the store.
#pragma once

#include "rpc/rpc_context.hpp"

namespace rilo::rpc {

// Adds every stored block above what the indexes hold, up to the tip (a block missing from the
// store is passed over, as a scan would). Call with `chain` held.
void catch_up_indexes(RpcContext& ctx, const node::PersistentChain& chain);

}  // namespace rilo::rpc
