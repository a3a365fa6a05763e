#include "rpc/router.hpp"

#include "rpc/chain_indexes.hpp"
#include "rpc/dispatch.hpp"

namespace rilo::rpc {

std::shared_ptr<const RpcService> build_router(std::shared_ptr<node::NodeShared> shared) {
  auto ctx = std::make_shared<RpcContext>();
  ctx->shared = std::move(shared);
  auto service = std::make_shared<RpcService>();
  service->health = [ctx]() -> boost::asio::awaitable<json::Value> {
    auto answer = co_await ctx->shared->chain_info();
    co_return answer;
  };
  service->dispatch = [ctx](const std::string& method,
                            const json::Value& params) -> boost::asio::awaitable<MethodResult> {
    auto answer = co_await dispatch_method(*ctx, method, params);
    co_return answer;
  };
  service->prepare = [ctx]() -> boost::asio::awaitable<void> {
    auto chain = co_await ctx->shared->chain.lock();
    catch_up_indexes(*ctx, *chain);
  };
  return service;
}

}  // namespace rilo::rpc
