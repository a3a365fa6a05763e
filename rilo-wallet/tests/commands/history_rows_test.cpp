/*
 * Checks the path from the node's JSON to the printed history. tx_rows turns address entries and
 * channel records into rows, mining_rows does the same for blocks of one miner, merge_rows orders
 * and limits both, and history_table and history_json present the result. The sample functions
 * feed several tests, so changing one entry shifts expected amounts, order and positions in more
 * than one place.
 */
#include "commands/history_rows.hpp"

#include <gtest/gtest.h>

#include "commands/history_table.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// Lower case without prefix is the form the rows use to look up a channel; one sample entry spells
// the closed id differently to show that it is normalised.
const std::string CH_CLOSED(64, 'c');
const std::string CH_OPEN(64, 'e');
const std::string CH_REFUNDED(64, 'f');

// Entries as "rilo_listAddressTxs" gives them: a pending transfer out, a confirmed transfer in,
// a close of a settled channel (id in upper case with 0x, as a user may have sent it), a
// pending close of a still open channel, a refund and a close of a channel the node lacks.
json::Array sample_entries() {
  // The raw text is broken up only to splice in the channel ids. The entries stand newest first
  // with the pending ones on top, and the test of tx_rows compares by position in this order.
  auto parsed = json::parse(
      R"([
    {"blockHeight":null,"confirmed":false,"direction":"out","timestamp":null,"txHash":"aa11",
     "payload":{"amount_pulse":"7","fee_pulse":"100000000","recipient":"rilo1bob","sender":"rilo1me","type":"Transfer"}},
    {"blockHeight":null,"confirmed":false,"direction":"out","timestamp":null,"txHash":"ee55",
     "payload":{"channel_id_hex":")" +
      CH_OPEN +
      R"(","fee_pulse":"100000000","final_preimage_hex":"00","steps":3,"type":"CloseChannel"}},
    {"blockHeight":10,"confirmed":true,"direction":"out","timestamp":1700000100,"txHash":"dd44",
     "payload":{"channel_id_hex":"0x)" +
      std::string(64, 'C') +
      R"(","fee_pulse":"100000000","final_preimage_hex":"00","steps":7,"type":"CloseChannel"}},
    {"blockHeight":9,"confirmed":true,"direction":"out","timestamp":1700000050,"txHash":"ff66",
     "payload":{"channel_id_hex":")" +
      CH_REFUNDED + R"(","fee_pulse":"100000000","type":"RefundChannel"}},
    {"blockHeight":8,"confirmed":true,"direction":"out","timestamp":1700000040,"txHash":"0077",
     "payload":{"channel_id_hex":")" +
      std::string(64, '1') + R"(","fee_pulse":"100000000","type":"RefundChannel"}},
    {"blockHeight":7,"confirmed":true,"direction":"in","timestamp":1700000000,"txHash":"bb22",
     "payload":{"amount_pulse":"1500000000000","fee_pulse":"100000000","recipient":"rilo1me","sender":"rilo1faucet","type":"Transfer"}}
  ])");
  return parsed->as_array();
}

// The closed channel settled 700 pulse, which is 7 steps at 100 each and agrees with the 7 steps
// in its close entry. The other two are copies with nothing settled.
ChannelRecords sample_channels() {
  ChannelRecord closed;
  closed.status = "CLOSED";
  closed.deposit_pulse = 1000;
  closed.unit_price_pulse = 100;
  closed.settled_amount_pulse = 700;
  ChannelRecord open = closed;
  open.status = "OPEN";
  open.settled_amount_pulse = 0;
  ChannelRecord refunded = open;
  refunded.status = "REFUNDED";
  return {{CH_CLOSED, closed}, {CH_OPEN, open}, {CH_REFUNDED, refunded}};
}

TEST(HistoryRows, AmountsFeesAndDatesOfTransactions) {
  const auto entries = sample_entries();
  // Closes and refunds contribute their channel ids, transfers none. The pending close and the
  // channel the node lacks are included, and the 0x form in upper case comes out as CH_CLOSED.
  EXPECT_EQ(settled_channel_ids(entries),
            (std::set<std::string>{CH_CLOSED, CH_OPEN, CH_REFUNDED, std::string(64, '1')}));
  // The chain height is 10 and a transaction's own block counts, so height 9 gives 10 - 9 + 1 = 2
  // confirmations. Pending entries have 0.
  const auto rows = tx_rows(entries, 10, sample_channels());
  ASSERT_EQ(rows.size(), 6u);
  struct Want {
    const char* kind;
    const char* amount;
    Flow flow;
    const char* fee;
    std::uint64_t confirmations;
  };
  // The pending close is worth 3 steps at 100 pulse, while the refund returns the whole deposit of
  // 1000. An empty text means that the amount is unknown or that this address paid no fee.
  const Want want[] = {
      {"transfer", "7", Flow::Debit, "100000000", 0},
      {"channel-close", "300", Flow::Credit, "100000000", 0},  // 3 steps, not yet settled
      {"channel-close", "700", Flow::Credit, "100000000", 1},  // the settled amount
      {"channel-refund", "1000", Flow::Credit, "100000000", 2},
      {"channel-refund", "", Flow::None, "100000000", 3},  // the node has no such channel
      {"transfer", "1500000000000", Flow::Credit, "", 4},  // the sender paid the fee
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].kind, want[i].kind) << i;
    EXPECT_EQ(rows[i].amount_pulse, want[i].amount) << i;
    EXPECT_EQ(rows[i].flow, want[i].flow) << i;
    EXPECT_EQ(rows[i].fee_pulse, want[i].fee) << i;
    EXPECT_EQ(rows[i].confirmations, want[i].confirmations) << i;
  }
  EXPECT_FALSE(rows[0].timestamp.has_value() || rows[0].block_height.has_value());
  EXPECT_EQ(rows[5].timestamp, 1700000000u);
  EXPECT_EQ(rows[5].counterparty, "rilo1faucet");
  EXPECT_EQ(rows[0].counterparty, "rilo1bob");
}

json::Array sample_blocks() {
  // Block 12 by another miner; block 11 with two fees of which half burned; block 10 empty.
  auto parsed = json::parse(R"([
    {"hash":"b12","header":{"height":12,"timestamp":1700000300,"miner_address":"rilo1other",
     "reward_pulse":"8000000000000","burned_pulse":"0"},"txs":[]},
    {"hash":"b11","header":{"height":11,"timestamp":1700000200,"miner_address":"rilo1me",
     "reward_pulse":"8000000000000","burned_pulse":"150000000"},
     "txs":[{"payload":{"fee_pulse":"100000000"}},{"payload":{"fee_pulse":"200000000"}}]},
    {"hash":"b10","header":{"height":10,"timestamp":1700000100,"miner_address":"rilo1me",
     "reward_pulse":"8000000000000","burned_pulse":"0"},"txs":[]}
  ])");
  return parsed->as_array();
}

// A reward is the block reward plus the fees less what was burned: for block 11, 8000000000000 +
// 300000000 - 150000000 = 8000150000000. Block 12 has another miner and gives no row.
TEST(HistoryRows, MiningRewardsCountTheMinersShareOfFees) {
  auto rows = mining_rows(sample_blocks(), "rilo1me", 12);
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].amount_pulse, "8000150000000");
  EXPECT_EQ((*rows)[0].counterparty, "b11");
  EXPECT_EQ((*rows)[0].confirmations, 2u);
  EXPECT_EQ((*rows)[1].amount_pulse, "8000000000000");
  EXPECT_EQ((*rows)[1].flow, Flow::Credit);
  EXPECT_TRUE((*rows)[1].tx_hash.empty());

  // A block without the needed fields, or an element that is no object, fails the whole call and
  // is not skipped.
  auto broken = json::parse(R"([{"hash":"x","header":{"height":1}}])");
  EXPECT_FALSE(mining_rows(broken->as_array(), "rilo1me", 1).ok());
  EXPECT_FALSE(mining_rows(json::parse("[5]")->as_array(), "rilo1me", 1).ok());
}

TEST(HistoryRows, MergedNewestFirstWithRewardsBeforeTheirBlocksTransactions) {
  auto merged = merge_rows(tx_rows(sample_entries(), 12, sample_channels()),
                           *mining_rows(sample_blocks(), "rilo1me", 12), 100);
  std::vector<std::string> order;
  // Reward rows have no transaction hash, so the block hash kept in counterparty identifies them.
  for (const auto& r : merged) order.push_back(r.tx_hash.empty() ? r.counterparty : r.tx_hash);
  // Pending rows lead, then height falls from 11 to 7. Height 10 has both kinds, and the reward
  // b10 comes before the transaction dd44.
  EXPECT_EQ(order, (std::vector<std::string>{"aa11", "ee55", "b11", "b10", "dd44", "ff66", "0077",
                                             "bb22"}));
  // The last argument caps the number of rows, here 3 of 6.
  EXPECT_EQ(merge_rows(tx_rows(sample_entries(), 12, {}), {}, 3).size(), 3u);
}

TEST(HistoryTable, ShowsDatesFeesSignedAmountsAndRewards) {
  auto rows = merge_rows(tx_rows(sample_entries(), 12, sample_channels()),
                         *mining_rows(sample_blocks(), "rilo1me", 12), 100);
  const std::string table = history_table(rows);
  EXPECT_EQ(table.substr(0, table.find('\n')).find("DATE (UTC)"), 0u);
  // With 10^12 pulse to one RILO, the 700 pulse of the settled close appear as +0.0000000007 and
  // the reward of block 11 as +8.00015. The sign comes from the flow of the row.
  for (const char* part :
       {"DIR", "FEE (RILO)", "-0.000000000007", "+1.5", "pending", "2023-11-14 22:13:20",
        "mining-reward", "+8.00015", "block 11", "+0.0000000007", "0.0001"}) {
    EXPECT_NE(table.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(history_table({}), "no transactions\n");

  const json::Value doc = history_json(rows);
  // Position 2 is the reward of block 11, as the two pending entries come first. What a reward
  // lacks, hash and fee, is null in the JSON.
  const json::Value& reward = doc.as_array()[2];
  EXPECT_TRUE(reward.find("txHash")->is_null());
  EXPECT_EQ(reward.find("amountPulse")->as_string(), "8000150000000");
  EXPECT_TRUE(reward.find("feePulse")->is_null());
  EXPECT_TRUE(doc.as_array()[0].find("timestamp")->is_null());
}

// Covers the start of the epoch, the leap day of 2000 and the last second of year 9999. One second
// later the year would need five digits, and a question mark is given instead.
TEST(HistoryTable, FormatUtc) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "1970-01-01 00:00:00"},
      {1700000000, "2023-11-14 22:13:20"},
      {951782400, "2000-02-29 00:00:00"},
      {253402300799, "9999-12-31 23:59:59"},
      {253402300800, "?"},
      {UINT64_MAX, "?"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(format_utc(seconds), text) << seconds;
}

}  // namespace
}  // namespace rilo::wallet
