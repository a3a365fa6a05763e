#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "node/block_made_ahead.hpp"
#include "node/block_text.hpp"
#include "node/signature_cache.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/tx_signer.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

// The signature cache, together with the signers of transactions checked ahead (check_tx_signer
// on the verifier's workers), which apply_tx then takes instead of checking them again under
// the chain lock. Signers are found by transaction object and given only while that object
// still equals the copy that was checked, so a changed or recycled object is checked afresh.
class PreparedSignatures final : public state::SignatureVerifier {
 public:
  explicit PreparedSignatures(const SignatureCache& cache) : cache_(&cache) {}

  bool verify(ByteView message, ByteView signature, ByteView public_key) const override {
    return cache_->verify(message, signature, public_key);
  }
  const state::TxSigner* known_signer(const wire::SignedTransaction& tx) const override;
  // Records check_tx_signer's success for the object `tx`, whose content was `checked`; a
  // second record for the same object is ignored.
  void add(const wire::SignedTransaction& tx, wire::SignedTransaction checked,
           state::TxSigner signer);
  std::size_t size() const { return known_.size(); }

 private:
  const SignatureCache* cache_;
  struct Known {
    wire::SignedTransaction checked;
    state::TxSigner signer;
  };
  std::unordered_map<const wire::SignedTransaction*, Known> known_;
};

// One block's share of PreparedBlocks, as the accept path hands it down.
struct PreparedBlock {
  const state::SignatureVerifier* signatures = nullptr;  // for apply_tx
  BlockMadeAhead made;                                   // what is missing is made where needed
};

// The hex names of `hashes`, as the mempool knows its transactions.
std::set<std::string, std::less<>> hex_names(const std::vector<Hash32>& hashes);

// What the verifier's workers made ahead for a run of blocks: the signers of the transactions
// they checked, and the stored texts and transaction hashes of the blocks whose every
// transaction passed.
struct PreparedBlocks {
  explicit PreparedBlocks(const SignatureCache& cache) : signatures(cache) {}

  // The text made for blocks[i], or nullptr (not reached, or beyond the run).
  const BlockText* text(std::size_t i) const {
    return i < texts.size() && texts[i] ? &*texts[i] : nullptr;
  }
  const std::vector<Hash32>* hashes(std::size_t i) const {
    return i < tx_hashes.size() && tx_hashes[i] ? &*tx_hashes[i] : nullptr;
  }
  BlockMadeAhead made_ahead(std::size_t i) const { return {text(i), hashes(i)}; }
  PreparedBlock block(std::size_t i) const { return {&signatures, made_ahead(i)}; }
  // What was made for blocks[first] on, one per block (nullptr where nothing was made).
  std::vector<BlockMadeAhead> made_ahead_from(std::size_t first, std::size_t count) const;

  PreparedSignatures signatures;
  std::vector<std::optional<BlockText>> texts;
  std::vector<std::optional<std::vector<Hash32>>> tx_hashes;
};

}  // namespace rilo::node
