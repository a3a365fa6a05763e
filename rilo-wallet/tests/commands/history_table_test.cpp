/*
 * Checks the rows made from a list of address entries and the table printed from them. The entries
 * are parsed from JSON once, turned into rows at chain height 10, and the same rows are then given
 * to history_table, so the texts sought there follow from the values tested before.
 */
#include "commands/history_table.hpp"

#include <gtest/gtest.h>

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// Entries as "rilo_listAddressTxs" gives them: a pending transfer out, a confirmed transfer in
// and a confirmed channel close.
json::Array sample_entries() {
  // The rows are expected in the order of these entries, since the checks go by position.
  auto parsed = json::parse(R"([
    {"blockHeight":null,"chainId":71401,"confirmed":false,"direction":"out","nonce":3,
     "payload":{"amount_pulse":"7","fee_pulse":"100000000","recipient":"rilo1bob","sender":"rilo1me","type":"Transfer"},
     "timestamp":null,"txHash":"aa11"},
    {"blockHeight":7,"chainId":71401,"confirmed":true,"direction":"in","nonce":0,
     "payload":{"amount_pulse":"1500000000000","fee_pulse":"100000000","recipient":"rilo1me","sender":"rilo1faucet","type":"Transfer"},
     "timestamp":1700000000,"txHash":"bb22"},
    {"blockHeight":10,"chainId":71401,"confirmed":true,"direction":"out","nonce":1,
     "payload":{"channel_id_hex":"cc33","fee_pulse":"100000000","final_preimage_hex":"00","steps":7,"type":"CloseChannel"},
     "timestamp":1700000100,"txHash":"dd44"}
  ])");
  return parsed->as_array();
}

TEST(HistoryTable, RowsCarryDirectionAmountCounterpartyAndConfirmations) {
  const auto rows = history_rows(sample_entries(), 10);
  // ASSERT ends the test here if the count is wrong, as the indexing below would run past the end.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].direction, "out");
  EXPECT_FALSE(rows[0].confirmed);
  EXPECT_EQ(rows[0].confirmations, 0u);
  EXPECT_EQ(rows[0].counterparty, "rilo1bob");
  EXPECT_EQ(rows[1].direction, "in");
  EXPECT_EQ(rows[1].counterparty, "rilo1faucet");
  EXPECT_EQ(rows[1].amount_pulse, "1500000000000");
  EXPECT_EQ(rows[1].confirmations, 4u);  // blocks 7, 8, 9 and 10
  EXPECT_EQ(rows[2].kind, "channel-close");
  // A close carries steps but no amount in its payload, so the amount stays empty, and the channel
  // id stands in as counterparty.
  EXPECT_EQ(rows[2].amount_pulse, "");
  EXPECT_EQ(rows[2].counterparty, "cc33");
  EXPECT_EQ(rows[2].confirmations, 1u);

  const std::string table = history_table(rows);
  EXPECT_NE(table.find("DIR"), std::string::npos);
  // 7 pulse out are 7 / 10^12 RILO with a minus sign; 1500000000000 in are +1.5.
  EXPECT_NE(table.find("-0.000000000007"), std::string::npos);
  EXPECT_NE(table.find("+1.5"), std::string::npos);
  EXPECT_NE(table.find("pending"), std::string::npos);
  EXPECT_EQ(history_table({}), "no transactions\n");
}

}  // namespace
}  // namespace rilo::wallet
