// StateJournal: changes made to a ChainState in place, kept undoable until committed.
//
// Trial application of transactions and blocks touches a handful of entries, so it
// records the prior value of each account and channel it writes (and the scalar
// fields at the start) instead of copying the ledger. rollback() restores the state
// exactly, byte for byte in its JSON form; commit() keeps the changes. A journal that
// is destroyed without commit() rolls back. The state must not be changed by other
// means while a journal over it is open, and at most one journal is open per state.
//
// apply_tx applies a transaction inside the journal (the rule of apply_tx.hpp): a node
// can try a series of transactions on its committed state and roll them all back.
// apply_block applies a block inside a journal that has recorded nothing yet (the rule of
// apply_block.hpp): on success the state is past the block and the caller decides, for
// example after storing it, whether to commit or roll back; on refusal the journal has
// already rolled back (and is closed), so the state is as before.
//
// Cost: O(log n) per write plus the size of the prior value; rollback is linear in the
// number of writes, never in the size of the ledger.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/state/block.hpp"
#include "rilo/state/block_undo.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/state_error.hpp"

namespace rilo::state {

class StateJournal {
 public:
  explicit StateJournal(ChainState& state);
  StateJournal(const StateJournal&) = delete;
  StateJournal& operator=(const StateJournal&) = delete;
  ~StateJournal();

  const ChainState& state() const { return state_; }
  // Scalar fields (height, tip, difficulty, timestamps, totals, work) may be written
  // directly; they are restored from the copy taken at construction.
  ChainState& scalars() { return state_; }

  // The account of `address`, balance 0 and nonce 0 when it has no entry.
  AccountState account(std::string_view address) const;
  void put_account(std::string_view address, const AccountState& account);
  // Adds `amount` to the balance (saturating), nonce unchanged; creates the entry if needed.
  void credit(std::string_view address, u128 amount);

  const ChannelState* channel(std::string_view key) const;
  void put_channel(std::string_view key, const ChannelState& channel);

  Result<AppliedTxFees, StateError> apply_tx(const wire::SignedTransaction& tx,
                                             std::uint64_t height, std::uint64_t timestamp,
                                             const SignatureVerifier* verifier = nullptr,
                                             const HashChainVerifier* chains = nullptr);
  Result<void, StateError> apply_block(const Block& block,
                                       const SignatureVerifier* verifier = nullptr,
                                       const HashChainVerifier* chains = nullptr);

  // What undo_block needs to take the journal's changes off again: the scalars at
  // construction and the prior of each entry written, in first-write order. Call before
  // commit() (which forgets the priors).
  BlockUndo undo_record() const;

  void commit();
  void rollback();

 private:
  struct AccountUndo {
    AccountMap::iterator entry;
    std::optional<AccountState> prior;  // empty: the entry was inserted
  };
  struct ChannelUndo {
    ChannelMap::iterator entry;
    std::optional<ChannelState> prior;
  };
  ChainState& state_;
  BlockUndo saved_;  // the scalars at construction (no entries)
  std::vector<AccountUndo> account_undo_;
  std::vector<ChannelUndo> channel_undo_;
  // Interleaving of the two undo lists, so that rollback runs in exact reverse order.
  std::vector<bool> undo_is_account_;
  bool open_ = true;
};

}  // namespace rilo::state
