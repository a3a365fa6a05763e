/*
 * Applies account and channel writes straight to a ChainState while recording how to take them
 * back. Each write pushes the entry's prior value, or none if it was inserted, and a flag in
 * undo_is_account_ that keeps the order across both lists. rollback walks the flags backwards and
 * then restores the scalars saved at construction. undo_record has to be taken before commit or
 * rollback, since both clear the lists.
 */
#include "rilo/state/state_journal.hpp"

#include <set>

namespace rilo::state {

StateJournal::StateJournal(ChainState& state) : state_(state), saved_(scalars_of(state)) {}

StateJournal::~StateJournal() {
  // A journal dropped without commit, for example on an early return, undoes its writes.
  if (open_) rollback();
}

AccountState StateJournal::account(std::string_view address) const {
  return state_.account(address);
}

void StateJournal::put_account(std::string_view address, const AccountState& account) {
  auto it = state_.accounts.find(address);
  if (it == state_.accounts.end()) {
    it = state_.accounts.emplace(std::string(address), account).first;
    // nullopt marks an entry the journal created, which rollback erases. The stored iterator must
    // survive later insertions into the map.
    account_undo_.push_back({it, std::nullopt});
  } else {
    account_undo_.push_back({it, it->second});
    it->second = account;
  }
  undo_is_account_.push_back(true);
}

void StateJournal::credit(std::string_view address, u128 amount) {
  AccountState a = account(address);
  a.balance_pulse = saturating_add(a.balance_pulse, amount);
  put_account(address, a);
}

const ChannelState* StateJournal::channel(std::string_view key) const {
  const auto it = state_.channels.find(key);
  return it == state_.channels.end() ? nullptr : &it->second;
}

void StateJournal::put_channel(std::string_view key, const ChannelState& channel) {
  auto it = state_.channels.find(key);
  if (it == state_.channels.end()) {
    it = state_.channels.emplace(std::string(key), channel).first;
    channel_undo_.push_back({it, std::nullopt});
  } else {
    channel_undo_.push_back({it, it->second});
    it->second = channel;
  }
  undo_is_account_.push_back(false);
}

namespace {

// The first prior of each key, in first-write order: later writes of a key saw the block's own
// values, not the state before it.
template <typename Prior, typename Undo>
std::vector<Prior> first_priors(const std::vector<Undo>& undo) {
  std::vector<Prior> out;
  std::set<std::string_view> seen;
  for (const auto& entry : undo) {
    // If one key goes from 10 to 20 to 30, the journal holds the priors 10 and 20, and just the 10
    // is kept here.
    if (seen.insert(entry.entry->first).second) out.push_back({entry.entry->first, entry.prior});
  }
  return out;
}

}  // namespace

BlockUndo StateJournal::undo_record() const {
  BlockUndo undo = saved_;
  undo.accounts = first_priors<AccountPrior>(account_undo_);
  undo.channels = first_priors<ChannelPrior>(channel_undo_);
  return undo;
}

void StateJournal::commit() {
  open_ = false;
  account_undo_.clear();
  channel_undo_.clear();
  undo_is_account_.clear();
}

namespace {

// Restores one entry: erase it if the journal inserted it, else put back its prior value.
template <typename Map, typename Undo>
void undo_entry(Map& map, Undo& undo) {
  if (undo.prior) {
    undo.entry->second = std::move(*undo.prior);
  } else {
    map.erase(undo.entry);
  }
}

}  // namespace

void StateJournal::rollback() {
  if (!open_) return;
  // Newest first: when a key was inserted and then updated, the update is undone while its entry
  // still exists and the erase comes after. The other direction would erase the entry and leave
  // the later record with a dangling iterator.
  for (auto kind = undo_is_account_.rbegin(); kind != undo_is_account_.rend(); ++kind) {
    if (*kind) {
      undo_entry(state_.accounts, account_undo_.back());
      account_undo_.pop_back();
    } else {
      undo_entry(state_.channels, channel_undo_.back());
      channel_undo_.pop_back();
    }
  }
  restore_scalars(state_, saved_);
  // Closes the journal too, so the destructor does not roll back a second time.
  commit();
}

}  // namespace rilo::state
