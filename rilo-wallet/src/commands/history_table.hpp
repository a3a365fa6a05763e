// The address history as a readable table: one row per transaction, newest first, with its
// direction (in, out, self), what it was (transfer, channel open/close/refund), the amount in
// RILO where the transaction names one, the other party and the confirmations (0 = pending).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rilo/wire/json.hpp"

namespace rilo::wallet {

struct HistoryRow {
  std::string tx_hash;
  std::string direction;
  std::string kind;          // "transfer", "channel-open", "channel-close", "channel-refund"
  std::string amount_pulse;  // empty when the kind carries no amount
  std::string counterparty;  // an address or a channel id
  std::uint64_t confirmations = 0;
  bool confirmed = false;
};

// Rows from "rilo_listAddressTxs" entries; `height` is the tip height (for confirmations).
std::vector<HistoryRow> history_rows(const wire::json::Array& txs, std::uint64_t height);
std::string history_table(const std::vector<HistoryRow>& rows);
wire::json::Value history_json(const std::vector<HistoryRow>& rows);

}  // namespace rilo::wallet
