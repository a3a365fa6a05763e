/*
 * Keeps the pending transactions in admission order and decides which may join them. Admission
 * checks for room, applies the newcomer on top of the committed state and the pending ones,
 * appends it and then evicts down to the caps. txs_ and entries_ run in parallel, and the hash and
 * address indexes hold positions in them, so a removal must rebuild those indexes. version_ moves
 * with changes to the list; the cached trial view carries the version it matches and is rebuilt by
 * replay when that, the chain, the height or, if a refund is pending, the time differs.
 */
#include "node/mempool.hpp"

#include <algorithm>
#include <utility>

#include "node/tx_direction.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/block_json_size.hpp"
#include "rilo/state/state_journal.hpp"
#include "rilo/wire/decimal.hpp"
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
            const AdmissionContext& ctx) {
  bool time_dependent = false;
  for (const auto& tx : pending) {
    // The flag is raised before the outcome is known, so a refund refused now counts too: at a
    // later time it could apply and give a different trial.
    time_dependent = time_dependent || outcome_depends_on_time(tx);
    (void)trial.apply_tx(tx, ctx.height, ctx.time, ctx.signatures, ctx.chains);
  }
  return time_dependent;
}

// The new transaction on the trial, with its signer checks made ahead when they were.
Result<state::AppliedTxFees, state::StateError> apply_prepared(state::StateJournal& journal,
                                                               const AdmissionContext& ctx,
                                                               const PreparedTx& prepared) {
  const PreparedSigner signatures(prepared, ctx.signatures);
  return journal.apply_tx(prepared.tx, ctx.height, ctx.time, &signatures, ctx.chains);
}

// Without the cap a nonce of UINT64_MAX would wrap to 0 and lose to smaller ones in the max of the
// callers.
std::uint64_t saturating_increment(std::uint64_t n) {
  return n == UINT64_MAX ? n : n + 1;
}

}  // namespace

Result<std::vector<std::string>, std::string> Mempool::admit(const AdmissionContext& ctx,
                                                             wire::SignedTransaction tx) {
  return admit(ctx, prepare_tx(std::move(tx), nullptr));
}

// Returns the hashes evicted to make room, or the refusal text. The room check comes before the
// trial because a trial may replay the whole pending list; nothing is appended until both have
// passed.
Result<std::vector<std::string>, std::string> Mempool::admit(const AdmissionContext& ctx,
                                                             PreparedTx prepared) {
  if (prepared.hash_error) return make_err(std::move(*prepared.hash_error));
  Entry entry{std::move(prepared.hash_hex), std::move(prepared.sender), prepared.fee,
              prepared.bytes, ctx.time};
  if (auto refusal = room_refusal(entry, prepared.tx.nonce)) return make_err(std::move(*refusal));
  auto tried = try_on_trial(ctx, prepared);
  if (!tried.ok()) return make_err(tried.error().display());
  append(std::move(prepared.tx), std::move(entry));
  // append has just raised version_, while admit_on_view had already applied this transaction to
  // the view. Copying the number keeps the view current, so the next admission need not replay the
  // list. An eviction below raises version_ again and makes the view stale.
  if (view_) view_->mempool_version = version_;  // the view already holds the new one
  return evict_to_caps();
}

// Returns the reason for refusal, or nothing when the transaction may go on to the trial. With a
// sender limit of 64, a sender with 64 pending has the next one refused.
std::optional<std::string> Mempool::room_refusal(const Entry& entry, std::uint64_t nonce) const {
  if (entry.sender) {
    auto it = per_sender_.find(*entry.sender);
    if (it != per_sender_.end() && it->second >= limits_.max_pending_per_sender) {
      return "too many pending transactions from " + *entry.sender + " (limit " +
             std::to_string(limits_.max_pending_per_sender) + ")";
    }
  }
  // Too large even for an empty pool, so no eviction could make it fit.
  if (entry.bytes > limits_.mempool_max_bytes) {
    return "transaction too large for the mempool: " + std::to_string(entry.bytes) +
           " bytes, limit " + std::to_string(limits_.mempool_max_bytes);
  }
  const bool full =
      txs_.size() >= limits_.mempool_max_count || bytes_ + entry.bytes > limits_.mempool_max_bytes;
  // With a count cap of 0 an empty pool is already full, but there is nothing to outbid, so the
  // transaction goes on.
  if (!full || entries_.empty()) return std::nullopt;
  const auto lowest = lowest_evictable_fee(entry.sender, nonce);
  // entry.sender is set here: the list is not empty, and builds_on passes over entries only for a
  // transaction that has a sender.
  if (!lowest)
    return "mempool full: only earlier transactions of " + *entry.sender + " are pending";
  // Strictly above: with a lowest fee of 10, a fee of 10 is refused and 11 goes on.
  if (entry.fee > *lowest) return std::nullopt;
  return "mempool full: fee not above the lowest kept (" + wire::format_u128(*lowest) + " pulse)";
}

// Must follow append directly, since it takes the last position for the newcomer and needs a list
// that is not empty. Victims are first marked while count and bytes are tallied on copies; the
// list itself is compacted once at the end.
std::vector<std::string> Mempool::evict_to_caps() {
  const std::size_t newest = txs_.size() - 1;  // the one just admitted stays, and so do the
  std::vector<bool> drop(txs_.size(), false);  // earlier ones of its sender it builds on
  std::size_t count = txs_.size();
  std::size_t bytes = bytes_;
  while (count > limits_.mempool_max_count || bytes > limits_.mempool_max_bytes) {
    std::optional<std::size_t> victim;
    // Lowest fee first; among equal fees the latest admitted, so older ones keep their place.
    for (std::size_t i = 0; i < newest; ++i) {
      if (drop[i] || builds_on(entries_[newest].sender, txs_[newest].nonce, i)) continue;
      if (!victim || entries_[i].fee <= entries_[*victim].fee) victim = i;
    }
    // Only the newcomer and the earlier ones it builds on are left, so they stay even above a cap.
    if (!victim) break;
    // The newcomer is not among the marked: a victim it builds on was passed over above. The
    // returned positions are newly marked ones, so none is subtracted twice.
    for (std::size_t gone : mark_with_later(drop, *victim)) {
      --count;
      bytes -= entries_[gone].bytes;
    }
  }
  if (count == txs_.size()) return {};
  // retain asks once per entry in list order, which lets a running position stand for the index.
  std::size_t position = 0;
  return retain([&](const Entry&) { return !drop[position++]; });
}

// Same sender and a higher nonce; an equal nonce does not count, and a transaction without a
// sender builds on nothing.
bool Mempool::builds_on(const std::optional<std::string>& sender, std::uint64_t nonce,
                        std::size_t earlier) const {
  return sender && entries_[earlier].sender == sender && nonce > txs_[earlier].nonce;
}

// Leaves out the transactions the newcomer builds on, just as evict_to_caps does, so the fee it
// must beat is one that eviction could really take. Empty when no such entry exists.
std::optional<u128> Mempool::lowest_evictable_fee(const std::optional<std::string>& sender,
                                                  std::uint64_t nonce) const {
  std::optional<u128> lowest;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (builds_on(sender, nonce, i)) continue;
    if (!lowest || entries_[i].fee < *lowest) lowest = entries_[i].fee;
  }
  return lowest;
}

// Marks the victim and its sender's higher nonces, which would no longer apply without it, and
// returns those not marked before. If a sender has nonces 5, 6 and 7 pending, victim 6 takes 7
// along and leaves 5.
std::vector<std::size_t> Mempool::mark_with_later(std::vector<bool>& drop,
                                                  std::size_t victim) const {
  std::vector<std::size_t> marked;
  if (!drop[victim]) marked.push_back(victim);
  drop[victim] = true;
  const auto& sender = entries_[victim].sender;
  if (!sender) return marked;
  auto it = by_address_.find(*sender);
  if (it == by_address_.end()) return marked;
  // by_address_ also lists transactions that merely concern the address, such as incoming ones, so
  // the sender is checked again by builds_on.
  for (std::size_t i : it->second) {
    if (drop[i] || !builds_on(entries_[i].sender, txs_[i].nonce, victim)) continue;
    drop[i] = true;
    marked.push_back(i);
  }
  return marked;
}

// Judges the close against the state after the pending transactions, not the committed state
// alone. May rebuild the cached view, but leaves the pending list as it is.
Result<state::ClosePrecheck, state::StateError> Mempool::precheck_close(
    const AdmissionContext& ctx, const wire::SignedTransaction& tx) {
  if (!view_enabled_) {
    state::ChainState trial = ctx.committed;
    replay(trial, txs_, ctx);
    return state::precheck_close(trial, tx, ctx.signatures);
  }
  refresh_view(ctx);
  return state::precheck_close(view_->state, tx, ctx.signatures);
}

Result<void, state::StateError> Mempool::try_on_trial(const AdmissionContext& ctx,
                                                      const PreparedTx& prepared) {
  return view_enabled_ ? admit_on_view(ctx, prepared) : admit_by_full_replay(ctx, prepared);
}

Result<void, state::StateError> Mempool::admit_by_full_replay(const AdmissionContext& ctx,
                                                              const PreparedTx& prepared) {
  // A copy, since replay writes to it and the committed state must stay as it is.
  state::ChainState trial = ctx.committed;
  replay(trial, txs_, ctx);
  state::StateJournal journal(trial);  // the trial is thrown away: nothing to commit
  auto applied = apply_prepared(journal, ctx, prepared);
  if (!applied.ok()) return make_err(std::move(applied).error());
  return {};
}

// The time matters only when the view has one recorded. A view built at time 100 without a refund
// still serves at 160; with a refund pending it serves at 100 alone.
bool Mempool::view_is_current(std::uint64_t chain_version, std::uint64_t height,
                              std::uint64_t time) const {
  return view_ && view_->chain_version == chain_version && view_->mempool_version == version_ &&
         view_->height == height && (!view_->time || *view_->time == time);
}

void Mempool::refresh_view(const AdmissionContext& ctx) {
  if (view_is_current(ctx.chain_version, ctx.height, ctx.time)) return;
  // The version is the list's present one, as replay covers the whole of txs_. The time stays
  // unset unless replay met a refund.
  TrialView fresh{ctx.committed, ctx.chain_version, version_, ctx.height, std::nullopt};
  if (replay(fresh.state, txs_, ctx)) fresh.time = ctx.time;
  view_ = std::move(fresh);
}

// On success the view is one transaction ahead of txs_, and admit must append that transaction and
// copy the version. On failure the rollback leaves the view matching the list, ready for the next
// admission.
Result<void, state::StateError> Mempool::admit_on_view(const AdmissionContext& ctx,
                                                       const PreparedTx& prepared) {
  refresh_view(ctx);
  state::StateJournal journal(view_->state);
  auto applied = apply_prepared(journal, ctx, prepared);
  if (!applied.ok()) return make_err(std::move(applied).error());  // journal rolls back
  journal.commit();
  // From now on the view includes a refund, so it holds for this time alone.
  if (outcome_depends_on_time(prepared.tx)) view_->time = ctx.time;
  return {};
}

// Rebuilds the pool on the chain switched to by admitting everything anew, so that room, nonces
// and signatures are judged against the new state. Hashes of those refused or evicted on the way
// are collected in dropped.
Readmission Mempool::readmit_after_switch(const AdmissionContext& ctx,
                                          std::vector<wire::SignedTransaction> returning) {
  std::vector<wire::SignedTransaction> pending = std::move(txs_);
  std::vector<Entry> pending_entries = std::move(entries_);
  // A moved-from vector has no promised content, so both are cleared before admissions append to
  // them.
  txs_.clear();
  entries_.clear();
  ++version_;
  reindex();
  view_.reset();
  Readmission out;
  auto try_again = [&](wire::SignedTransaction tx, const std::string* hash,
                       std::optional<std::uint64_t> admitted_at) {
    // Taken before admit, which consumes the transaction and on refusal gives back only a text.
    std::string known;
    if (hash) {
      known = *hash;
    } else if (auto computed = wire::tx_hash_hex(tx); computed.ok()) {
      known = std::move(computed).value();
    }
    auto admitted = admit(ctx, std::move(tx));
    if (!admitted.ok()) {
      if (!known.empty()) out.dropped.push_back(std::move(known));
      return false;
    }
    for (auto& evicted : admitted.value()) out.dropped.push_back(std::move(evicted));
    if (admitted_at) {
      // admit stamped the entry with the present time. Restoring the old one keeps a switch from
      // prolonging a transaction's stay; back() is the right entry because eviction spares the
      // newcomer.
      entries_.back().admitted_at = *admitted_at;
      oldest_admitted_at_ = std::min(oldest_admitted_at_, *admitted_at);
    } else {
      out.admitted_returning.push_back(std::move(known));
    }
    return true;
  };
  // Returning ones go first, so a pending transaction that builds on one of them finds it already
  // applied.
  for (auto& tx : returning) (void)try_again(std::move(tx), nullptr, std::nullopt);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    (void)try_again(std::move(pending[i]), &pending_entries[i].hash_hex,
                    pending_entries[i].admitted_at);
  }
  return out;
}

// The sender's later transactions stay, unlike in eviction and expiry: a mined transaction is part
// of the chain they build on.
void Mempool::remove_mined(const std::set<std::string, std::less<>>& mined) {
  (void)retain([&](const Entry& entry) { return mined.count(entry.hash_hex) == 0; });
}

// Drops those pending for at least the expiry time, together with their senders' later ones even
// if these are not yet due. With an expiry of 86400 and an admission at 1000, it stays at 87399
// and goes at 87400.
std::vector<std::string> Mempool::expire(std::uint64_t now) {
  // Admission calls this every time: the oldest entry tells whether any is due at all.
  if (txs_.empty() || now < oldest_admitted_at_ ||
      now - oldest_admitted_at_ < limits_.mempool_expiry_secs)
    return {};
  std::vector<bool> drop(txs_.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < txs_.size(); ++i) {
    const std::uint64_t admitted_at = entries_[i].admitted_at;
    // A clock behind the admission time means not due; without that test the unsigned difference
    // would wrap to a huge age.
    if (now < admitted_at || now - admitted_at < limits_.mempool_expiry_secs) continue;
    (void)mark_with_later(drop, i);
    any = true;
  }
  if (!any) return {};
  std::size_t position = 0;
  return retain([&](const Entry&) { return !drop[position++]; });
}

// Compacts both lists in place, keeping their order, and returns the removed hashes. keep must be
// asked exactly once per entry, from the front, because callers count along with it.
template <typename Keep>
std::vector<std::string> Mempool::retain(Keep keep) {
  std::vector<std::string> removed;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < txs_.size(); ++i) {
    if (!keep(entries_[i])) {
      removed.push_back(std::move(entries_[i].hash_hex));
      continue;
    }
    if (kept != i) {
      txs_[kept] = std::move(txs_[i]);
      entries_[kept] = std::move(entries_[i]);
    }
    ++kept;
  }
  // With nothing removed, version_ stays and the trial view remains usable.
  if (removed.empty()) return removed;
  txs_.resize(kept);
  entries_.resize(kept);
  ++version_;  // the trial view no longer matches the list
  // Removal shifts later positions, so the stored ones would point at the wrong transactions.
  reindex();
  return removed;
}

void Mempool::append(wire::SignedTransaction tx, Entry entry) {
  txs_.push_back(std::move(tx));
  entries_.push_back(std::move(entry));
  ++version_;
  index_at(txs_.size() - 1);
}

void Mempool::reindex() {
  by_hash_.clear();
  by_address_.clear();
  per_sender_.clear();
  bytes_ = 0;
  // The largest value lets the first entry's time win the min, and makes expire return early on an
  // empty list.
  oldest_admitted_at_ = UINT64_MAX;
  for (std::size_t i = 0; i < txs_.size(); ++i) index_at(i);
}

// To be called once per position in rising order: a second call would count bytes and sender
// twice, and the duplicate test looks only at the last position.
void Mempool::index_at(std::size_t i) {
  const Entry& entry = entries_[i];
  by_hash_.emplace(entry.hash_hex, i);
  for (auto& address : concerned_addresses(txs_[i])) {
    auto& positions = by_address_[address];
    if (positions.empty() || positions.back() != i) positions.push_back(i);  // a self transfer
  }
  if (entry.sender) ++per_sender_[*entry.sender];
  bytes_ += entry.bytes;
  oldest_admitted_at_ = std::min(oldest_admitted_at_, entry.admitted_at);
}

// The pointer leads into txs_ and is good only until the list next changes.
const wire::SignedTransaction* Mempool::find(std::string_view hash_hex) const {
  auto it = by_hash_.find(std::string(hash_hex));
  return it == by_hash_.end() ? nullptr : &txs_[it->second];
}

std::vector<wire::SignedTransaction> Mempool::concerning(std::string_view address,
                                                         std::size_t limit) const {
  auto it = by_address_.find(std::string(address));
  if (it == by_address_.end()) return {};
  const auto& positions = it->second;
  // Keeps the latest ones, in admission order: of 5 positions with a limit of 2, those at 3 and 4
  // are returned.
  const std::size_t first = positions.size() > limit ? positions.size() - limit : 0;
  std::vector<wire::SignedTransaction> out;
  out.reserve(positions.size() - first);
  for (std::size_t k = first; k < positions.size(); ++k) out.push_back(txs_[positions[k]]);
  return out;
}

// One above the sender's highest pending nonce, or 0 if it has none pending; nonces 4 and 5 give
// 6. Gaps are not looked for.
std::uint64_t Mempool::next_nonce_of(std::string_view address) const {
  auto it = by_address_.find(std::string(address));
  if (it == by_address_.end()) return 0;
  std::uint64_t next = 0;
  for (std::size_t i : it->second) {
    const auto& sender = entries_[i].sender;
    if (sender && *sender == address) next = std::max(next, saturating_increment(txs_[i].nonce));
  }
  return next;
}

void Mempool::set_trial_view_enabled(bool enabled) {
  view_enabled_ = enabled;
  // Dropped at once; when enabled again, the view is rebuilt on first use.
  if (!enabled) view_.reset();
}

// The same rule as next_nonce_of for a plain list without indexes, so it walks the whole list and
// derives the sender of each transaction; one without a sender is passed over.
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
