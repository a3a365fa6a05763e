// NodeShared: the one object every task of the node works on.
//
// Fields: the chain (PersistentChain: store, committed state, admitted hashes), the mempool
// and the connected peers' labels, each behind its own AsyncMutex (Locked<T>), always taken
// in the order chain -> mempool -> peers and never the other way round; the gossip channel
// (capacity GOSSIP_CAPACITY, needs no lock); the signature cache used by admission, candidate
// building and acceptance (locks itself); and, fixed after construction, the node's key,
// the address its blocks credit and whether it mines. Shared by counted reference for the
// life of the process.
//
// create(): the key pair from the seed (hex, optional lower-case "0x", 32 bytes; texts of
// shared_seed.hpp) or from system randomness; miner_address = the given text unchanged (not
// validated) or the key's address; then PersistentChain::open with miner_address as genesis
// address when create_genesis is set. The first failure is returned as its text.
//
// Operations (coroutines on the node's runtime; locks as noted):
//   chain_info()              the 19-member snapshot (shared_info.hpp); all three locks
//   mark_peer_connected()     adds or removes a peer label; peers
//   submit_tx()               admission (mempool.cpp): hash, or the refusal text;
//                             chain and, inside it, mempool, held until the transaction is
//                             appended, so no block or other admission can slip in between
//   pending_nonce_for()       next nonce counting the mempool only; mempool
//   accept_block_from_peer()  stored (true) / ignored (false) / refusal text; chain, then
//                             mempool (acceptance.cpp)
//   accept_blocks()           count stored, in ascending height order (acceptance.cpp)
//   mine_one_block_sync()     one miner cycle; mempool, then chain, search on the blocking
//                             pool without locks, then acceptance (miner.cpp)
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "node/gossip.hpp"
#include "node/mempool.hpp"
#include "node/signature_cache.hpp"
#include "node/store_chain.hpp"
#include "rilo/common/result.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/block.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"
#include "runtime/broadcast.hpp"
#include "runtime/locked.hpp"

namespace rilo::node {

// Outcome of accepting a block: true = stored, false = ignored (not above the tip), or the
// refusal text.
using AcceptOutcome = Result<bool, std::string>;

class NodeShared {
 public:
  static Result<std::shared_ptr<NodeShared>, std::string> create(
      const std::string& data_dir, std::uint64_t chain_id,
      const std::optional<std::string>& seed_hex, const std::optional<std::string>& miner_address,
      bool create_genesis, bool mining);

  runtime::Locked<PersistentChain> chain;
  runtime::Locked<Mempool> mempool;
  runtime::Locked<std::set<std::string>> peers;
  runtime::Broadcast<OutboundGossip> gossip{GOSSIP_CAPACITY};
  SignatureCache signatures;
  const crypto::KeyPair miner_key;
  const std::string miner_address;
  const bool mining;

  boost::asio::awaitable<wire::json::Value> chain_info();
  boost::asio::awaitable<void> mark_peer_connected(std::string label, bool connected);

  boost::asio::awaitable<Result<std::string, std::string>> submit_tx(wire::SignedTransaction tx,
                                                                     bool announce);
  boost::asio::awaitable<std::uint64_t> pending_nonce_for(std::string address);

  boost::asio::awaitable<AcceptOutcome> accept_block_from_peer(state::Block block);
  boost::asio::awaitable<std::uint64_t> accept_blocks(std::vector<state::Block> blocks);

  // `blocking` is the executor of the runtime's pool for blocking work.
  boost::asio::awaitable<Result<state::Block, std::string>> mine_one_block_sync(
      boost::asio::any_io_executor blocking);

  NodeShared(PersistentChain chain_store, crypto::KeyPair key, std::string address, bool is_mining);
};

// Current Unix time in whole seconds (never below 0).
std::uint64_t unix_time_now();

}  // namespace rilo::node
