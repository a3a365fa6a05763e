#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "node/limits.hpp"
#include "node/prepared_tx.hpp"
#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/close_precheck.hpp"
#include "rilo/state/hash_chain_verifier.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

struct TrialView {
  state::ChainState state;
  std::uint64_t chain_version = 0;
  std::uint64_t mempool_version = 0;
  std::uint64_t height = 0;
  std::optional<std::uint64_t> time;  // set when the view is only right for this block time
};

// Where admission tries a transaction: the committed state (version `chain_version`) at the
// trial height and time, with the verifiers for signatures and hash chains (nullptr: plain).
struct AdmissionContext {
  const state::ChainState& committed;
  std::uint64_t chain_version = 0;
  std::uint64_t height = 0;
  std::uint64_t time = 0;
  const state::SignatureVerifier* signatures = nullptr;
  const state::HashChainVerifier* chains = nullptr;
};

// What readmit_after_switch did: the returning transactions now pending, and the hashes of
// every transaction (returning or pending before) that is not.
struct Readmission {
  std::vector<std::string> admitted_returning;
  std::vector<std::string> dropped;
};

// Mempool: the pending transactions in admission order (not persisted), guarded by the node's
// mempool lock, bounded by the node's limits (limits.hpp): a byte and a count cap (the lowest
// fee is evicted to make room for a higher one), a cap per sender, and an age after which a
// transaction is dropped. A transaction that leaves by eviction or age takes its sender's
// later (higher-nonce) ones with it, since they could never be mined without it. Pending
// transactions are indexed by hash and by the addresses they concern, so lookups read them in
// place.
//
// Besides the list it keeps a trial view for admission: the committed state with every
// pending transaction replayed on it, at the trial height, so that a new admission only has
// to apply the new transaction instead of replaying (and re-verifying) the whole list. The
// view is tied to the committed state it was built from (PersistentChain::state_version), to
// the exact list (version), and, when a pending transaction's outcome depends on the block
// time (a channel refund compares it with the expiry), to the second it was built for. When
// any of these differ it is rebuilt by a full replay, so admission answers are exactly those
// of a full replay on every submission.
class Mempool {
 public:
  explicit Mempool(NodeLimits limits = {}) : limits_(limits) {}

  const std::vector<wire::SignedTransaction>& transactions() const { return txs_; }
  std::size_t size() const { return txs_.size(); }
  bool empty() const { return txs_.empty(); }
  // Compact JSON bytes of the pending transactions together.
  std::size_t bytes() const { return bytes_; }
  // Changes with every change of the list.
  std::uint64_t version() const { return version_; }

  // Tries `tx` after every pending transaction (see AdmissionContext); on success appends it,
  // stamped with ctx.time, and returns the hashes evicted to make room (lowest fee first). On
  // refusal nothing changes and the text says why: the sender's cap, "mempool full: …" when
  // its fee is not above the lowest kept, or the transaction's StateError.
  Result<std::vector<std::string>, std::string> admit(const AdmissionContext& ctx,
                                                      wire::SignedTransaction tx);
  // The same for a transaction prepared before the lock (prepared_tx.hpp): its hash error
  // first, then the same refusals; its signer, when checked ahead, stands in for apply_tx's
  // checks.
  Result<std::vector<std::string>, std::string> admit(const AdmissionContext& ctx,
                                                      PreparedTx prepared);

  // precheck_close for `tx` on the trial view (rebuilt when stale, as admit would).
  Result<state::ClosePrecheck, state::StateError> precheck_close(const AdmissionContext& ctx,
                                                                 const wire::SignedTransaction& tx);

  // After the chain moved to another branch: `returning` (transactions of the blocks taken off
  // and not in the new chain, in block order) and then the pending ones are tried again on
  // ctx, in that order; what no longer applies leaves. Pending ones keep their admission time.
  Readmission readmit_after_switch(const AdmissionContext& ctx,
                                   std::vector<wire::SignedTransaction> returning);

  // Keeps, in order, the transactions whose hash can be computed and is not in `mined`.
  void remove_mined(const std::set<std::string, std::less<>>& mined);
  // Drops the transactions admitted limits.mempool_expiry_secs or more before `now`, each with
  // its sender's pending ones of higher nonce (which could never apply without it); their
  // hashes.
  std::vector<std::string> expire(std::uint64_t now);

  // The pending transaction of hex hash `hash_hex` (lower case), or nullptr.
  const wire::SignedTransaction* find(std::string_view hash_hex) const;
  // The last `limit` pending transactions concerning `address` (tx_direction), in admission
  // order.
  std::vector<wire::SignedTransaction> concerning(std::string_view address,
                                                  std::size_t limit) const;
  // One more than the highest nonce among the pending transactions sent by `address`, or 0
  // (pending_nonce_in on the whole list, from the index).
  std::uint64_t next_nonce_of(std::string_view address) const;

  // With the trial view disabled every admission replays the whole list on a fresh copy of
  // the committed state (the benchmarks compare both ways).
  void set_trial_view_enabled(bool enabled);

 private:
  struct Entry {
    std::string hash_hex;
    std::optional<std::string> sender;
    u128 fee = 0;
    std::size_t bytes = 0;
    std::uint64_t admitted_at = 0;
  };

  Result<void, state::StateError> try_on_trial(const AdmissionContext& ctx,
                                               const PreparedTx& prepared);
  Result<void, state::StateError> admit_by_full_replay(const AdmissionContext& ctx,
                                                       const PreparedTx& prepared);
  Result<void, state::StateError> admit_on_view(const AdmissionContext& ctx,
                                                const PreparedTx& prepared);
  void refresh_view(const AdmissionContext& ctx);
  bool view_is_current(std::uint64_t chain_version, std::uint64_t height, std::uint64_t time) const;
  // Why `entry` (of nonce `nonce`) finds no room, or nothing when it does.
  std::optional<std::string> room_refusal(const Entry& entry, std::uint64_t nonce) const;
  // Evicts the lowest fee, each with its sender's later ones, until the list is within the
  // caps; never the newest entry or what it builds on. The hashes evicted.
  std::vector<std::string> evict_to_caps();
  // Whether a transaction of `sender` and `nonce` builds on entry `earlier`: same sender, and
  // `earlier` has the lower nonce (without it the later one can never apply).
  bool builds_on(const std::optional<std::string>& sender, std::uint64_t nonce,
                 std::size_t earlier) const;
  // The lowest fee among the entries a transaction of `sender` and `nonce` does not build on
  // (what eviction could take to make room for it); nothing when there is none.
  std::optional<u128> lowest_evictable_fee(const std::optional<std::string>& sender,
                                           std::uint64_t nonce) const;
  // Marks `victim` and its sender's entries of higher nonce in `drop`; the newly marked ones.
  std::vector<std::size_t> mark_with_later(std::vector<bool>& drop, std::size_t victim) const;
  void append(wire::SignedTransaction tx, Entry entry);
  // Keeps the entries `keep` says yes to; returns the hashes of the others.
  template <typename Keep>
  std::vector<std::string> retain(Keep keep);
  void reindex();
  void index_at(std::size_t position);

  NodeLimits limits_;
  std::vector<wire::SignedTransaction> txs_;
  std::vector<Entry> entries_;  // beside txs_, same positions
  std::unordered_map<std::string, std::size_t> by_hash_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_address_;
  std::unordered_map<std::string, std::size_t> per_sender_;
  std::size_t bytes_ = 0;
  std::uint64_t oldest_admitted_at_ = UINT64_MAX;  // of the entries indexed
  std::uint64_t version_ = 0;
  std::optional<TrialView> view_;
  bool view_enabled_ = true;
};

// One more than the highest nonce among the pending transactions sent by `address`, or 0.
// The sender of a transfer or channel opening is its payload's sender; of a channel close or
// refund, the address of its public key (no sender when that cannot be derived).
std::uint64_t pending_nonce_in(const std::vector<wire::SignedTransaction>& pending,
                               std::string_view address);

}  // namespace rilo::node
