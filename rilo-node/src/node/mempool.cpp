#include "node/mempool.hpp"

#include <algorithm>
#include <utility>

#include "rilo/state/apply_tx.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/signer.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

namespace {

// Transaction kinds whose outcome depends on the block time: a refund is refused before the
// channel's expiry. Every other kind gives the same answer at any time.
bool outcome_depends_on_time(const wire::SignedTransaction& tx) {
  return std::holds_alternative<wire::RefundChannel>(tx.payload);
}

// Applies the pending transactions in order; those that no longer apply are passed over.
// Returns whether any applied transaction's outcome depends on the time.
bool replay(state::ChainState& trial, const std::vector<wire::SignedTransaction>& pending,
            std::uint64_t height, std::uint64_t time, const state::SignatureVerifier* verifier) {
  bool time_dependent = false;
  for (const auto& tx : pending) {
    time_dependent = time_dependent || outcome_depends_on_time(tx);
    (void)trial.apply_tx(tx, height, time, verifier);
  }
  return time_dependent;
}

std::uint64_t saturating_increment(std::uint64_t n) {
  return n == UINT64_MAX ? n : n + 1;
}

}  // namespace

Result<void, state::StateError> Mempool::admit(const state::ChainState& committed,
                                               std::uint64_t chain_version,
                                               wire::SignedTransaction tx, std::uint64_t height,
                                               std::uint64_t time,
                                               const state::SignatureVerifier* verifier) {
  auto tried = view_enabled_ ? admit_on_view(committed, chain_version, tx, height, time, verifier)
                             : admit_by_full_replay(committed, tx, height, time, verifier);
  if (!tried.ok()) return tried;
  txs_.push_back(std::move(tx));
  ++version_;
  if (view_) view_->mempool_version = version_;  // the view already holds the new one
  return {};
}

Result<void, state::StateError> Mempool::admit_by_full_replay(
    const state::ChainState& committed, const wire::SignedTransaction& tx, std::uint64_t height,
    std::uint64_t time, const state::SignatureVerifier* verifier) {
  state::ChainState trial = committed;
  replay(trial, txs_, height, time, verifier);
  auto applied = trial.apply_tx(tx, height, time, verifier);
  if (!applied.ok()) return make_err(std::move(applied).error());
  return {};
}

bool Mempool::view_is_current(std::uint64_t chain_version, std::uint64_t height,
                              std::uint64_t time) const {
  return view_ && view_->chain_version == chain_version && view_->mempool_version == version_ &&
         view_->height == height && (!view_->time || *view_->time == time);
}

Result<void, state::StateError> Mempool::admit_on_view(const state::ChainState& committed,
                                                       std::uint64_t chain_version,
                                                       const wire::SignedTransaction& tx,
                                                       std::uint64_t height, std::uint64_t time,
                                                       const state::SignatureVerifier* verifier) {
  if (!view_is_current(chain_version, height, time)) {
    TrialView fresh{committed, chain_version, version_, height, std::nullopt};
    if (replay(fresh.state, txs_, height, time, verifier)) fresh.time = time;
    view_ = std::move(fresh);
  }
  state::StateJournal journal(view_->state);
  auto applied = journal.apply_tx(tx, height, time, verifier);
  if (!applied.ok()) return make_err(std::move(applied).error());  // journal rolls back
  journal.commit();
  if (outcome_depends_on_time(tx)) view_->time = time;
  return {};
}

void Mempool::remove_mined(const std::set<std::string, std::less<>>& mined) {
  auto gone = [&](const wire::SignedTransaction& tx) {
    auto hash = wire::tx_hash_hex(tx);
    return !hash.ok() || mined.count(*hash) != 0;
  };
  const auto before = txs_.size();
  txs_.erase(std::remove_if(txs_.begin(), txs_.end(), gone), txs_.end());
  if (txs_.size() != before) ++version_;
}

void Mempool::set_trial_view_enabled(bool enabled) {
  view_enabled_ = enabled;
  if (!enabled) view_.reset();
}

std::uint64_t pending_nonce_in(const std::vector<wire::SignedTransaction>& pending,
                               std::string_view address) {
  std::uint64_t next = 0;
  for (const auto& tx : pending) {
    auto sender = wire::sender_of(tx);
    if (sender && *sender == address) next = std::max(next, saturating_increment(tx.nonce));
  }
  return next;
}

}  // namespace rilo::node
