/*
 * Computes the transaction root of a block and compares it with the root claimed in the header.
 * The root is the SHA3-256 of the transaction hashes joined in block order, or of a fixed tag when
 * there are none. check_tx_root either hashes the transactions itself or takes hashes already
 * computed, and both forms end in compare_tx_root.
 */
#include "rilo/crypto/keccak.hpp"
#include "rilo/state/block_checks.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/roots.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state {

namespace {

std::string tag_root(std::string_view tag) {
  return wire::to_hex(
      crypto::sha3_256({reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()}));
}

// Compares `root` with the block's claim, the genesis tag's root allowed at height 0 without
// transactions.
Result<void, StateError> compare_tx_root(const Block& block,
                                         const Result<std::string, StateError>& root) {
  const std::string& claimed = block.header.tx_root;
  // Such a block may also claim the ordinary empty root, which falls through to the comparison
  // below.
  if (block.header.height == 0 && block.txs.empty() && claimed == genesis_tx_root()) return {};
  if (!root.ok()) return make_err(root.error());
  if (*root != claimed) {
    return make_err(StateError::block_validation("tx_root does not match its transactions"));
  }
  return {};
}

}  // namespace

std::string genesis_tx_root() {
  return tag_root(GENESIS_EMPTY_TXS_TAG);
}

Result<std::string, StateError> ChainState::compute_tx_root(
    const std::vector<wire::SignedTransaction>& txs) {
  if (txs.empty()) return tag_root(EMPTY_TXS_TAG);
  crypto::Sha3_256 hasher;
  for (const wire::SignedTransaction& tx : txs) {
    auto hash = wire::tx_hash(tx);
    // One transaction that cannot be hashed fails the whole root, with its wire error carried in
    // the StateError.
    if (!hash.ok()) return make_err(StateError(std::move(hash).error()));
    hasher.update(*hash);
  }
  return wire::to_hex(hasher.finish());
}

Result<void, StateError> check_tx_root(const Block& block) {
  return compare_tx_root(block, ChainState::compute_tx_root(block.txs));
}

// tx_hashes must hold the hashes of block.txs in the same order, as the root is built from them
// alone.
Result<void, StateError> check_tx_root(const Block& block, std::span<const Hash32> tx_hashes) {
  if (tx_hashes.empty()) return compare_tx_root(block, tag_root(EMPTY_TXS_TAG));
  crypto::Sha3_256 hasher;
  for (const Hash32& hash : tx_hashes) hasher.update(hash);
  return compare_tx_root(block, wire::to_hex(hasher.finish()));
}

}  // namespace rilo::state
