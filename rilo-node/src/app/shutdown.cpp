#include "app/shutdown.hpp"

#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "runtime/task.hpp"

namespace rilo::app {
namespace {

namespace asio = boost::asio;

struct Shutdown {
  Shutdown(const asio::any_io_executor& executor, std::shared_ptr<node::Node> stopping_node)
      : signals(executor, SIGINT, SIGTERM), node(std::move(stopping_node)) {}

  asio::signal_set signals;
  std::shared_ptr<node::Node> node;
  bool stopping = false;  // touched only by the signal handler, which never runs twice at once
};

// Exits from inside the chain lock, so the store is never left in the middle of a write.
asio::awaitable<void> stop_node(std::shared_ptr<node::Node> node) {
  (void)co_await node->with_chain_tip(
      [](const node::ChainTip& tip) -> asio::awaitable<boost::system::error_code> {
        std::cout << "stopped at height " << tip.height << std::endl;
        std::cerr.flush();
        std::_Exit(EXIT_SUCCESS);
        co_return boost::system::error_code{};
      });
}

void wait_for_signal(std::shared_ptr<Shutdown> shutdown) {
  auto& signals = shutdown->signals;
  signals.async_wait(
      [shutdown = std::move(shutdown)](const boost::system::error_code& error, int signal_number) {
        if (error) return;
        if (shutdown->stopping) {
          std::cout.flush();
          std::_Exit(128 + signal_number);
        }
        shutdown->stopping = true;
        wait_for_signal(shutdown);
        runtime::spawn_detached(shutdown->signals.get_executor(), stop_node(shutdown->node),
                                "shutdown");
      });
}

}  // namespace

void stop_on_signals(const asio::any_io_executor& executor, std::shared_ptr<node::Node> node) {
  auto shutdown = std::make_shared<Shutdown>(executor, std::move(node));
  wait_for_signal(std::move(shutdown));
}

}  // namespace rilo::app
