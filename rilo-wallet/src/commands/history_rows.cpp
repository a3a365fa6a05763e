/*
 * Builds history rows from the node's JSON. settled_channel_ids names the channels whose records
 * the caller fetches first; tx_rows then uses those records to put amounts on closes and refunds,
 * while mining_rows works from blocks alone. merge_rows joins the two lists, orders them and cuts
 * them to the limit. Transaction entries are read leniently, an unreadable field staying blank,
 * but a block without a usable header, or a bad field in a block the address mined, fails the
 * whole call.
 */
#include "commands/history_rows.hpp"

#include <algorithm>

#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// Missing, null and non-string values all come back as empty text, which the row fields use for
// "not known".
std::string text_of(const json::Value* v) {
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

bool is_settlement(const std::string& type) {
  return type == "CloseChannel" || type == "RefundChannel";
}

// The form the node keys channels by; empty for text that is not a channel id.
std::string channel_key(const std::string& text) {
  // Decoding and encoding again gives one spelling for each id, so the keys made by
  // settled_channel_ids match the lookup in fill_settlement.
  auto id = wire::decode_hex32(text);
  return id ? wire::to_hex(*id) : std::string();
}

// What a close pays the recipient: the settled amount once the node has applied it, before
// that what the close will settle (steps times the price, at most the deposit).
u128 close_payout(const ChannelRecord& c, std::uint64_t steps) {
  if (c.status == "CLOSED") return c.settled_amount_pulse;
  // Dividing first keeps the product from overflowing: it is formed only when it cannot pass the
  // deposit. With deposit 100 and 4 steps the bound is 25, so a price of 30 pays the full 100 and
  // a price of 20 pays 80. The zero test must come first, as it guards the division.
  if (steps != 0 && c.unit_price_pulse > c.deposit_pulse / steps) return c.deposit_pulse;
  return std::min(c.unit_price_pulse * steps, c.deposit_pulse);
}

void fill_settlement(const json::Value& payload, const std::string& type,
                     const ChannelRecords& channels, HistoryRow& row) {
  row.kind = type == "CloseChannel" ? "channel-close" : "channel-refund";
  row.counterparty = text_of(payload.find("channel_id_hex"));
  const auto channel = channels.find(channel_key(row.counterparty));
  // Without a record the row still names its channel, but the amount stays empty and the flow
  // None, so no figure is made up.
  if (channel == channels.end()) return;
  row.flow = Flow::Credit;
  if (type == "RefundChannel") {
    row.amount_pulse = wire::format_u128(channel->second.deposit_pulse);
  } else {
    const auto steps = integer_member(payload, "steps");
    // Steps that are missing or unreadable count as 0, which pays 0 unless the channel is already
    // CLOSED and its settled amount is used.
    row.amount_pulse = wire::format_u128(close_payout(channel->second, steps ? *steps : 0));
  }
}

void fill_from_payload(const json::Value& payload, const ChannelRecords& channels,
                       HistoryRow& row) {
  const std::string type = text_of(payload.find("type"));
  if (type == "Transfer" || type == "OpenChannel") {
    row.kind = type == "Transfer" ? "transfer" : "channel-open";
    row.amount_pulse = text_of(payload.find(type == "Transfer" ? "amount_pulse" : "deposit_pulse"));
    row.counterparty = text_of(payload.find(row.direction == "in" ? "sender" : "recipient"));
    // A "self" row gets no sign, though its fee is still filled in below.
    row.flow = row.direction == "out"  ? Flow::Debit
               : row.direction == "in" ? Flow::Credit
                                       : Flow::None;
  } else if (is_settlement(type)) {
    fill_settlement(payload, type, channels, row);
  } else {
    // A type not handled above is shown under the node's own name, without amount or counterparty.
    row.kind = type.empty() ? "?" : type;
  }
  // The signer pays the fee, and the node lists a transaction as "in" only to a non-signer.
  if (row.direction != "in") row.fee_pulse = text_of(payload.find("fee_pulse"));
}

std::uint64_t confirmations_at(std::uint64_t block, std::uint64_t height) {
  // The block itself counts as one: block 103 at height 105 has 3 confirmations. The height is
  // read separately, so a block may lie above it; that gives 1 instead of an unsigned wrap-around.
  return height >= block ? height - block + 1 : 1;
}

// The miner's share of a block's fees: all fees less what the block burned.
u128 miner_fees(const json::Value& block, u128 burned) {
  u128 fees = 0;
  if (const json::Value* txs = block.find("txs"); txs != nullptr && txs->is_array()) {
    for (const auto& tx : txs->as_array()) {
      const json::Value* payload = tx.is_object() ? tx.find("payload") : nullptr;
      if (payload == nullptr || !payload->is_object()) continue;
      // A fee that cannot be read adds nothing, and the sum stops at the largest value instead of
      // wrapping.
      if (auto fee = decimal_member(*payload, "fee_pulse")) fees = saturating_add(fees, *fee);
    }
  }
  // Fees of 50 with 20 burned leave 30; with 60 burned the result is 0, as the unsigned
  // subtraction would wrap.
  return fees > burned ? fees - burned : 0;
}

}  // namespace

std::set<std::string> settled_channel_ids(const json::Array& entries) {
  std::set<std::string> ids;
  for (const auto& entry : entries) {
    const json::Value* payload = entry.is_object() ? entry.find("payload") : nullptr;
    if (payload == nullptr || !payload->is_object()) continue;
    if (!is_settlement(text_of(payload->find("type")))) continue;
    // Ids that do not decode are dropped, and the set keeps a channel named by several entries to
    // one lookup.
    if (auto key = channel_key(text_of(payload->find("channel_id_hex"))); !key.empty()) {
      ids.insert(key);
    }
  }
  return ids;
}

std::vector<HistoryRow> tx_rows(const json::Array& entries, std::uint64_t height,
                                const ChannelRecords& channels) {
  std::vector<HistoryRow> rows;
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    HistoryRow row;
    row.tx_hash = text_of(entry.find("txHash"));
    row.direction = text_of(entry.find("direction"));
    const json::Value* confirmed = entry.find("confirmed");
    row.confirmed = confirmed != nullptr && confirmed->is_bool() && confirmed->as_bool();
    // An unconfirmed entry keeps no height even if the node sends one; merge_rows takes a missing
    // height to mean pending.
    if (auto block = integer_member(entry, "blockHeight"); block && row.confirmed) {
      row.block_height = *block;
      row.confirmations = confirmations_at(*block, height);
    }
    if (auto time = integer_member(entry, "timestamp"); time && row.confirmed)
      row.timestamp = *time;
    if (const json::Value* payload = entry.find("payload"); payload && payload->is_object()) {
      fill_from_payload(*payload, channels, row);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<std::vector<HistoryRow>, std::string> mining_rows(const json::Array& blocks,
                                                         const std::string& address,
                                                         std::uint64_t height) {
  std::vector<HistoryRow> rows;
  for (const auto& block : blocks) {
    const json::Value* header = block.is_object() ? block.find("header") : nullptr;
    if (header == nullptr || !header->is_object()) {
      return make_err(std::string("unexpected answer from the node: a block without a header"));
    }
    auto miner = string_member(*header, "miner_address");
    if (!miner) return make_err(std::move(miner).error());
    // Blocks of other miners are passed over before their remaining fields are read, so a bad
    // field there does no harm.
    if (*miner != address) continue;
    auto number = integer_member(*header, "height");
    auto time = integer_member(*header, "timestamp");
    auto reward = decimal_member(*header, "reward_pulse");
    auto burned = decimal_member(*header, "burned_pulse");
    auto hash = string_member(block, "hash");
    if (!number) return make_err(std::move(number).error());
    if (!time) return make_err(std::move(time).error());
    if (!reward) return make_err(std::move(reward).error());
    if (!burned) return make_err(std::move(burned).error());
    if (!hash) return make_err(std::move(hash).error());
    HistoryRow row;
    row.direction = "in";
    row.kind = "mining-reward";
    // A reward of 1000 with fees of 50 and 20 burned gives a row of 1030.
    row.amount_pulse = wire::format_u128(saturating_add(*reward, miner_fees(block, *burned)));
    row.flow = Flow::Credit;
    row.counterparty = *hash;
    row.block_height = *number;
    row.timestamp = *time;
    row.confirmed = true;
    row.confirmations = confirmations_at(*number, height);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<HistoryRow> merge_rows(std::vector<HistoryRow> txs, std::vector<HistoryRow> mined,
                                   std::size_t limit) {
  std::vector<HistoryRow> rows = std::move(mined);
  rows.insert(rows.end(), std::make_move_iterator(txs.begin()), std::make_move_iterator(txs.end()));
  // Stable: the node's own order stays within a block, and rewards (put first) lead theirs.
  std::stable_sort(rows.begin(), rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
    // A row without a height goes before one that has it. Two pending rows compare as equal, 0
    // against 0, and so keep the node's order.
    if (a.block_height.has_value() != b.block_height.has_value()) return !a.block_height;
    return a.block_height.value_or(0) > b.block_height.value_or(0);
  });
  // The cut must follow the sort, so that the limit keeps the first rows of both lists together:
  // with limit 2, a pending row and blocks 105 and 103 leave the pending row and 105.
  if (rows.size() > limit) rows.resize(limit);
  return rows;
}

}  // namespace rilo::wallet
