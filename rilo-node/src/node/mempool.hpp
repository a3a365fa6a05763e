#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/signature_verifier.hpp"
#include "rilo/state/state_error.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::node {

struct TrialView {
  state::ChainState state;
  std::uint64_t chain_version = 0;
  std::uint64_t mempool_version = 0;
  std::uint64_t height = 0;
  std::optional<std::uint64_t> time;  // set when the view is only right for this block time
};

// Mempool: the pending transactions in admission order (no size limit, no expiry, not
// persisted), guarded by the node's mempool lock.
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
  const std::vector<wire::SignedTransaction>& transactions() const { return txs_; }
  std::size_t size() const { return txs_.size(); }
  bool empty() const { return txs_.empty(); }
  // Changes with every change of the list.
  std::uint64_t version() const { return version_; }

  // Tries `tx` after every pending transaction on the committed state (version
  // `chain_version`) at the trial height and time; on success appends it. On refusal nothing
  // changes and the transaction's error is returned. `verifier` checks the signatures of the
  // new transaction and of any replayed one (nullptr: plain verification).
  Result<void, state::StateError> admit(const state::ChainState& committed,
                                        std::uint64_t chain_version, wire::SignedTransaction tx,
                                        std::uint64_t height, std::uint64_t time,
                                        const state::SignatureVerifier* verifier = nullptr);

  // Keeps, in order, the transactions whose hash can be computed and is not in `mined`.
  void remove_mined(const std::set<std::string, std::less<>>& mined);

  // With the trial view disabled every admission replays the whole list on a fresh copy of
  // the committed state (the benchmarks compare both ways).
  void set_trial_view_enabled(bool enabled);

 private:
  Result<void, state::StateError> admit_by_full_replay(const state::ChainState& committed,
                                                       const wire::SignedTransaction& tx,
                                                       std::uint64_t height, std::uint64_t time,
                                                       const state::SignatureVerifier* verifier);
  Result<void, state::StateError> admit_on_view(const state::ChainState& committed,
                                                std::uint64_t chain_version,
                                                const wire::SignedTransaction& tx,
                                                std::uint64_t height, std::uint64_t time,
                                                const state::SignatureVerifier* verifier);
  bool view_is_current(std::uint64_t chain_version, std::uint64_t height, std::uint64_t time) const;

  std::vector<wire::SignedTransaction> txs_;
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
