// The node's three locks and the one order they are taken in: chain, then mempool, then
// peers. The locked values are reachable only through NodeLocks, and a later lock can be
// joined to an earlier one only by handing over the earlier guard, so code that needs two of
// them takes them in this order or not at all.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <set>
#include <string>

#include "node/mempool.hpp"
#include "node/side_branches.hpp"
#include "node/store.hpp"
#include "runtime/locked.hpp"

namespace rilo::node {

// What the chain lock guards: the store with the committed state and its indexes, and the
// blocks kept on side branches.
struct ChainRecords {
  PersistentChain store;
  SideBranches branches;
};

// The labels of the connected peers, in byte order.
using PeerLabels = std::set<std::string>;

using ChainGuard = runtime::LockedGuard<ChainRecords>;
using MempoolGuard = runtime::LockedGuard<Mempool>;
using PeersGuard = runtime::LockedGuard<PeerLabels>;

// All three, taken in order.
struct AllGuards {
  ChainGuard chain;
  MempoolGuard mempool;
  PeersGuard peers;
};

class NodeLocks {
 public:
  explicit NodeLocks(PersistentChain store, NodeLimits limits = {})
      : chain_(ChainRecords{std::move(store), SideBranches()}), mempool_(limits) {}

  // The chain lock; the first of the three, never taken while holding another.
  boost::asio::awaitable<ChainGuard> chain() { return chain_.lock(); }
  // The chain lock only if nobody holds or waits for it.
  std::optional<ChainGuard> try_chain() { return chain_.try_lock(); }
  // The mempool lock on its own (the caller holds none of the three).
  boost::asio::awaitable<MempoolGuard> mempool() { return mempool_.lock(); }
  // The mempool lock joined to a held chain lock.
  boost::asio::awaitable<MempoolGuard> mempool_within(const ChainGuard&) { return mempool_.lock(); }
  // The peers lock on its own (the caller holds none of the three).
  boost::asio::awaitable<PeersGuard> peers() { return peers_.lock(); }
  // Chain, mempool and peers, in that order.
  boost::asio::awaitable<AllGuards> all() {
    auto chain = co_await chain_.lock();
    auto mempool = co_await mempool_.lock();
    auto peers = co_await peers_.lock();
    co_return AllGuards{std::move(chain), std::move(mempool), std::move(peers)};
  }

  // Tasks waiting for each lock right now (tests that stage races).
  std::size_t chain_waiting() { return chain_.waiting_count(); }
  std::size_t mempool_waiting() { return mempool_.waiting_count(); }

 private:
  runtime::Locked<ChainRecords> chain_;
  runtime::Locked<Mempool> mempool_;
  runtime::Locked<PeerLabels> peers_;
};

}  // namespace rilo::node
