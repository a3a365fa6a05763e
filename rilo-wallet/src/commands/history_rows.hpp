// The rows of the address history: what moved the address's balance, newest first.
//   tx_rows      from "rilo_listAddressTxs" entries: transfers and channel opens with their
//                amounts; channel closes with the payout and refunds with the deposit returned
//                (from the channel records, keyed by lower-case channel id); the fee where the
//                address paid it (it signed the transaction).
//   mining_rows  from "rilo_listBlocks" blocks: one row for each block the address mined,
//                worth the reward plus the miner's share of the block's fees.
//   merge_rows   pending rows first, then by block height downward (a block's reward before its
//                transactions), at most `limit`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/channel_common.hpp"
#include "rilo/common/result.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::wallet {

// How a row's amount moved the address's balance.
enum class Flow { None, Credit, Debit };

struct HistoryRow {
  std::string tx_hash;       // empty for a mining reward
  std::string direction;     // as the node reports it: "in", "out", "self"
  std::string kind;          // "transfer", "channel-open", "channel-close", "channel-refund",
                             // "mining-reward"
  std::string amount_pulse;  // empty when it is not known
  Flow flow = Flow::None;
  std::string fee_pulse;                      // empty when someone else paid the fee
  std::string counterparty;                   // an address, a channel id, or the mined block's hash
  std::optional<std::uint64_t> block_height;  // none while pending
  std::optional<std::uint64_t> timestamp;     // the block's, Unix seconds; none while pending
  std::uint64_t confirmations = 0;
  bool confirmed = false;
};

using ChannelRecords = std::map<std::string, ChannelRecord>;

// The channel ids (lower case, no "0x") that close and refund entries name.
std::set<std::string> settled_channel_ids(const wire::json::Array& entries);
// `height` is the tip height (for confirmations). Entries that are not objects are skipped.
std::vector<HistoryRow> tx_rows(const wire::json::Array& entries, std::uint64_t height,
                                const ChannelRecords& channels);
// Fails with "unexpected answer from the node: …" for a block without a readable header.
Result<std::vector<HistoryRow>, std::string> mining_rows(const wire::json::Array& blocks,
                                                         const std::string& address,
                                                         std::uint64_t height);
std::vector<HistoryRow> merge_rows(std::vector<HistoryRow> txs, std::vector<HistoryRow> mined,
                                   std::size_t limit);

}  // namespace rilo::wallet
