// Real nodes for peer tests: a node::Node on a temporary directory with its own runtime, a
// peer listener on 127.0.0.1 and, on request, bootnode loops; chains are built quickly with
// low difficulty by spacing block timestamps far apart.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_node.hpp"
#include "node/miner.hpp"
#include "p2p/bootnodes.hpp"
#include "p2p/listener.hpp"
#include "p2p/node_peer.hpp"

namespace rilo::p2p::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

struct NetworkNode {
  NetworkNode(std::uint64_t chain_id, bool with_genesis, std::uint8_t seed = 1)
      : node(node::Node::create({dir.str(), chain_id, node::testing::seed_hex(seed), std::nullopt,
                                 with_genesis, false})
                 .value()),
        peer(node_peer(node)),
        acceptor(rt.io_context()) {
    // Test blocks are dated at the fixtures' fixed time, which may lie ahead of the real clock.
    node->set_clock_for_tests([] { return ::rilo::testing::TEST_BLOCK_TIME; });
    rt.start();
    redial.redial_delay = std::chrono::milliseconds(100);
    redial.keep_dialling = [this] { return dialling.load(); };
  }

  // Starts the listener on `port` (0: any free port).
  void listen(unsigned short port = 0) {
    acceptor.open(tcp::v4());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    acceptor.listen();
    asio::co_spawn(rt.executor(), run_p2p_listener(acceptor, peer), asio::detached);
  }
  std::string address() const {
    return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
  }
  void dial(const std::string& address) {
    run_bootnode_connector(rt.executor(), {address}, peer, redial);
  }

  state::ChainState committed() {
    return runtime::testing::run_bounded(rt, node->committed_state());
  }
  std::vector<state::Block> blocks() {
    return runtime::testing::run_bounded(rt, node->blocks_from(0, 100000));
  }
  std::set<std::string> peers() { return runtime::testing::run_bounded(rt, node->peer_labels()); }
  std::size_t pending_count() {
    return runtime::testing::run_bounded(rt, node->pending_transactions()).size();
  }

  // Appends `count` blocks of `txs_per_block` transfers from the node's own key, timestamps
  // `spacing` seconds apart from `start` (default: so far in the past that the last one is);
  // the default spacing keeps the difficulty at its floor, a short one makes it climb.
  void build_chain(std::uint64_t count, std::size_t txs_per_block = 0, std::uint64_t start = 0,
                   std::uint64_t spacing = 1000) {
    auto state = committed();
    std::uint64_t nonce = state.get_nonce(node->node_key().address);
    if (start == 0) start = node::unix_time_now() - 1000 * (count + 20);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::vector<wire::SignedTransaction> txs;
      for (std::size_t t = 0; t < txs_per_block; ++t)
        txs.push_back(node::testing::signed_transfer(node->node_key(), nonce++,
                                                     node::testing::test_key(2).address, 1,
                                                     100'000'000, state.chain_id));
      auto candidate =
          state.build_candidate_block(node->miner_address(), std::move(txs), start + spacing * i)
              .value();
      node::seal_block(candidate.block);
      auto stored = runtime::testing::run_bounded(rt, node->accept_block(candidate.block));
      ASSERT_TRUE(stored.ok() && stored->stored()) << (stored.ok() ? "ignored" : stored.error());
      state = committed();
    }
  }

  // Waits (bounded) until `done` holds.
  template <typename Predicate>
  static bool eventually(Predicate done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  ~NetworkNode() {
    dialling = false;
    asio::post(rt.executor(), [this] { acceptor.close(); });
    node->gossip().close();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    rt.stop();
  }

  node::testing::TempDir dir;
  std::shared_ptr<node::Node> node;
  std::shared_ptr<PeerNode> peer;
  runtime::Runtime rt{2};
  tcp::acceptor acceptor;
  BootnodeOptions redial;
  std::atomic<bool> dialling{true};
};

}  // namespace rilo::p2p::testing
