// PersistentChain: the chain kept across restarts, and the one committed ChainState.
//
// Store layout (store_keys.hpp): every stored block under "block:" + big-endian height, and
// under "meta:state" the state after the newest stored block, both as compact JSON.
//
// open(dir, chain_id, genesis_address):
//   - a stored snapshot is loaded as it is (the chain id argument is not compared with it, no
//     block is read, no genesis is created); an unreadable snapshot fails with the JSON
//     reader's description;
//   - an empty store with a genesis address gets the genesis block (GENESIS_TIMESTAMP) and
//     its state, written together; an invalid address fails with the block-validation text
//     and writes nothing;
//   - an empty store without one stays empty, with the fresh state of the chain id.
//   Open failures of the store read "rocksdb open error: {description}".
//
// save_block_and_state(block, state_after) writes the block and the state after it in one synced
// batch, returns only once both are durable, and only then makes state_after the committed
// state: a crash never leaves a snapshot without its block, and a failed write leaves the
// committed state as it was (the error text is returned).
//
// Reads never fail visibly: a missing or unreadable block is simply left out.
// get_blocks_from(start, limit): heights start .. min(start + limit - 1, height), ascending.
// recent_blocks(count): heights height down to height - max(count, 1) + 1 (not below 0).
// Both are empty while has_any_blocks() is false (no block applied yet).
//
// seen_tx_hashes: hex hashes of every transaction admitted since open (memory only).
//
// Not thread-safe: used only under the node's chain lock.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "node/store_kv.hpp"
#include "rilo/common/result.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/signature_verifier.hpp"

namespace rilo::node {

inline constexpr std::uint64_t GENESIS_TIMESTAMP = 1765584000;  // 2025-12-13 00:00:00 UTC

class PersistentChain {
 public:
  static Result<PersistentChain, std::string> open(
      const std::string& data_dir, std::uint64_t chain_id,
      const std::optional<std::string>& genesis_address);

  const state::ChainState& state() const { return state_; }
  // Increases with every committed block; lets callers tell whether the state moved.
  std::uint64_t state_version() const { return state_version_; }

  Result<void, std::string> save_block_and_state(const state::Block& block,
                                                 state::ChainState state_after);
  Result<void, std::string> apply_and_save_block(const state::Block& block,
                                                 const state::SignatureVerifier* verifier);

  std::optional<state::Block> get_block(std::uint64_t height) const;
  std::vector<state::Block> get_blocks_from(std::uint64_t start, std::uint64_t limit) const;
  std::vector<state::Block> recent_blocks(std::uint64_t count) const;
  bool has_any_blocks() const;

  std::set<std::string, std::less<>>& seen_tx_hashes() { return seen_tx_hashes_; }
  const std::set<std::string, std::less<>>& seen_tx_hashes() const { return seen_tx_hashes_; }

  // The underlying store (diagnostics and tests).
  KvStore& store() { return db_; }

 private:
  PersistentChain(KvStore db, state::ChainState state)
      : db_(std::move(db)), state_(std::move(state)) {}

  Result<void, std::string> write_block_and_state(const state::Block& block,
                                                  const state::ChainState& state_after);

  KvStore db_;
  state::ChainState state_;
  std::uint64_t state_version_ = 0;
  std::set<std::string, std::less<>> seen_tx_hashes_;
};

}  // namespace rilo::node
