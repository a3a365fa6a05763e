// The address history as people and programs read it.
//   history_table  one line per row under a header: date (UTC), direction, kind, amount in RILO
//                  signed by how it moved the balance, fee paid, the other party (a mined
//                  block shows as "block N"), confirmations ("pending") and the transaction;
//                  "no transactions" when there are none.
//   history_json   the rows as objects: txHash (null for a reward), direction, kind,
//                  amountPulse, feePulse, counterparty, blockHeight, timestamp, confirmed,
//                  confirmations; unknown values are null.
//   format_utc     "YYYY-MM-DD HH:MM:SS" of Unix seconds, "?" for a time it cannot show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/history_rows.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::wallet {

std::string history_table(const std::vector<HistoryRow>& rows);
wire::json::Value history_json(const std::vector<HistoryRow>& rows);
std::string format_utc(std::uint64_t unix_seconds);

}  // namespace rilo::wallet
