/*
 * Checks that a StateJournal undoes its writes on rollback or when dropped uncommitted, and keeps
 * them after commit. scribble makes the same mix of writes in each test, and the state's JSON
 * before and after shows whether anything was left behind.
 */
#include "rilo/state/state_journal.hpp"

#include <gtest/gtest.h>

#include "rilo/state/chain_state_json.hpp"

namespace rilo::state {
namespace {

ChainState funded_state() {
  ChainState s(3);
  s.accounts["rilo1a"] = {100, 1};
  s.accounts["rilo1c"] = {5, 0};
  ChannelState c;
  c.channel_id = "aa";
  s.channels["aa"] = c;
  s.total_burned_pulse = 9;
  return s;
}

// Writes to existing and new entries (some twice) and to every scalar.
void scribble(StateJournal& j) {
  // Written again below, so a rollback has to return to {100, 1}, not to this intermediate value.
  j.put_account("rilo1a", {1, 2});
  j.credit("rilo1b", 7);
  j.credit("rilo1b", U128_MAX);
  j.put_account("rilo1a", {3, 4});
  ChannelState closed = *j.channel("aa");
  closed.status = ChannelStatus::Closed;
  j.put_channel("aa", closed);
  j.put_channel("bb", closed);
  // These writes go straight to the state, past the put methods, and must be undone all the same.
  ChainState& s = j.scalars();
  s.height = 5;
  s.tip_hash = "x";
  s.difficulty = 1;
  s.recent_timestamps.push_back(4);
  s.total_minted_pulse = 1;
  s.total_burned_pulse = 2;
  s.cumulative_work = 3;
}

TEST(StateJournal, RollbackRestoresTheExactState) {
  ChainState s = funded_state();
  const std::string before = to_json(s);
  {
    StateJournal j(s);
    scribble(j);
    EXPECT_EQ(j.account("rilo1b").balance_pulse, U128_MAX);  // saturating credit
    EXPECT_EQ(j.account("rilo1z"), AccountState{});
    j.rollback();
    j.rollback();  // a second rollback changes nothing
  }
  EXPECT_EQ(to_json(s), before);
  {
    // The inner scope ends the journal's life before the state is compared.
    StateJournal j(s);
    scribble(j);
  }  // dropped without commit
  EXPECT_EQ(to_json(s), before);
}

TEST(StateJournal, CommitKeepsTheChanges) {
  ChainState s = funded_state();
  {
    StateJournal j(s);
    scribble(j);
    j.commit();
    j.rollback();  // after commit there is nothing to undo
  }
  EXPECT_EQ(s.get_balance("rilo1a"), 3u);
  EXPECT_EQ(s.get_nonce("rilo1a"), 4u);
  EXPECT_EQ(s.get_balance("rilo1b"), U128_MAX);
  EXPECT_EQ(s.channels.at("bb").status, ChannelStatus::Closed);
  EXPECT_EQ(s.height, 5u);
  EXPECT_EQ(s.cumulative_work, 3u);
}

}  // namespace
}  // namespace rilo::state
