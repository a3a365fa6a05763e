#include "app/startup.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/descriptor_budget.hpp"
#include "app/listen_address.hpp"
#include "app/node_key_file.hpp"
#include "app/shutdown.hpp"
#include "app/startup_hints.hpp"
#include "node/miner.hpp"
#include "node/miner_threads.hpp"
#include "node/node.hpp"
#include "node/node_log.hpp"
#include "p2p/bootnodes.hpp"
#include "p2p/listener.hpp"
#include "p2p/node_peer.hpp"
#include "rpc/http_server.hpp"
#include "rpc/node_rpc.hpp"
#include "rpc/router.hpp"
#include "runtime/task.hpp"

namespace rilo::app {
namespace {

namespace asio = boost::asio;

// The fixed fatal form "{message}: {cause}", then a hint line when there is one.
int fatal(std::string_view message, const std::string& cause,
          const std::optional<std::string>& hint = std::nullopt) {
  std::cerr << message << ": " << cause << std::endl;
  if (hint) std::cerr << *hint << std::endl;
  return EXIT_FAILURE;
}

std::string banner(const NodeOptions& options, const node::Node& node) {
  return "rilo-node v1.3 starting | chain_id=" + std::to_string(options.chain_id) +
         " | rpc=" + options.rpc_listen + " | p2p=" + options.p2p_listen +
         " | mining=" + (options.mining ? "true" : "false") + " | address=" + node.miner_address();
}

std::string bootnode_line(const std::vector<std::string>& bootnodes) {
  std::string line = "Connecting to bootnodes: [";
  for (std::size_t i = 0; i < bootnodes.size(); ++i) {
    if (i > 0) line += ", ";
    line += debug_text(bootnodes[i]);
  }
  return line + "]";
}

// Parses and binds the listen address of `option` ("--rpc-listen"); on failure reports and
// returns nothing.
std::optional<asio::ip::tcp::acceptor> listen_on(const asio::any_io_executor& executor,
                                                 std::string_view option,
                                                 const std::string& address,
                                                 std::string_view bind_message, int& status) {
  auto endpoint = parse_listen_address(address);
  if (!endpoint) {
    status = fatal("invalid " + std::string(option), debug_address_parse_error(),
                   listen_address_hint(option));
    return std::nullopt;
  }
  boost::system::error_code error;
  auto acceptor = bind_listener(executor, *endpoint, error);
  if (error) {
    status = fatal(bind_message, debug_os_error(error), bind_hint(option, address, error));
    return std::nullopt;
  }
  return acceptor;
}

// The seed the node key is made from: the explicit one (option or environment, never
// written), else the one kept in the data directory, made there on the first start.
std::optional<std::string> node_seed(const NodeOptions& options, int& status) {
  if (options.miner_seed_hex) return options.miner_seed_hex;
  auto kept = load_or_create_node_key(options.data_dir);
  if (!kept.ok()) {
    const auto& error = kept.error();
    const bool reading = error.message.find("read") != std::string::npos;
    status =
        fatal(error.message, debug_text(error.cause), key_file_hint(reading, options.data_dir));
    return std::nullopt;
  }
  return std::move(kept).value();
}

asio::awaitable<void> serve_peers(asio::ip::tcp::acceptor acceptor,
                                  std::shared_ptr<p2p::PeerNode> peer,
                                  std::shared_ptr<p2p::PeerGuards> guards) {
  p2p::ListenerOptions listening;
  listening.guards = std::move(guards);
  co_await p2p::run_p2p_listener(acceptor, std::move(peer), std::move(listening));
}

// The peer limits with the inbound cap lowered, if need be, so that peer sockets stay within
// their share of the descriptors.
p2p::PeerLimits fit_peers(p2p::PeerLimits limits, std::size_t outbound,
                          const DescriptorBudget& budget) {
  const std::size_t inbound_room = budget.peer_sockets - std::min(outbound, budget.peer_sockets);
  limits.max_inbound = std::min(limits.max_inbound, inbound_room);
  return limits;
}

}  // namespace

asio::awaitable<int> run_node(NodeOptions options, runtime::Runtime& runtime) {
  node::set_event_log_quiet(options.quiet);
  int status = EXIT_SUCCESS;
  auto seed = node_seed(options, status);
  if (!seed) co_return status;
  auto created =
      node::Node::create({options.data_dir, options.chain_id, std::move(seed),
                          options.miner_address, options.bootnodes.empty(), options.mining,
                          options.limits, node::miner_search_threads(options.miner_threads)});
  if (!created.ok()) {
    // The message keeps its historical wording: scripts match it.
    co_return fatal("failed to initialize NodeShared", debug_text(created.error()),
                    node_failure_hint(created.error(), options.data_dir));
  }
  std::shared_ptr<node::Node> node = std::move(created).value();
  node->set_blocking_executor(runtime.blocking_executor());
  std::cout << banner(options, *node) << std::endl;

  auto executor = runtime.executor();
  stop_on_signals(executor, node);
  auto p2p = listen_on(executor, "--p2p-listen", options.p2p_listen, "failed to bind P2P listener",
                       status);
  if (!p2p) co_return status;
  const auto descriptors = split_descriptors(
      raise_descriptor_limit(), options.peer_limits.max_inbound + options.bootnodes.size());
  auto guards =
      p2p::make_peer_guards(fit_peers(options.peer_limits, options.bootnodes.size(), descriptors));
  auto peer = p2p::node_peer(node, guards);
  runtime::spawn_detached(executor, serve_peers(std::move(*p2p), peer, guards), "peer listener");
  if (!options.bootnodes.empty()) {
    std::cout << bootnode_line(options.bootnodes) << std::endl;
    p2p::BootnodeOptions dialling;
    dialling.guards = guards;
    p2p::run_bootnode_connector(executor, options.bootnodes, peer, std::move(dialling));
  }
  if (options.mining) {
    runtime::spawn_detached(
        executor,
        node::run_miner_loop(node, options.block_pace_secs, runtime.search_executor(),
                             /*wait_for_sync=*/!options.bootnodes.empty()),
        "miner");
  }
  auto rpc = listen_on(executor, "--rpc-listen", options.rpc_listen, "failed to bind RPC listener",
                       status);
  if (!rpc) co_return status;
  auto service = rpc::build_router(rpc::node_rpc(node));
  try {
    co_await rpc::run_http_server(std::move(*rpc), service, descriptors.rpc_connections);
  } catch (const std::exception& e) {
    co_return fatal("RPC server exited", debug_text(e.what()));
  }
  co_return EXIT_SUCCESS;
}

}  // namespace rilo::app
