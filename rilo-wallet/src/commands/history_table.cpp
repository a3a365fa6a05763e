#include "commands/history_table.hpp"

#include <algorithm>

#include "amount/amount_parse.hpp"
#include "rilo/wire/decimal.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

std::string text_of(const json::Value* v) {
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

void fill_from_payload(const json::Value& payload, const std::string& direction, HistoryRow& row) {
  const std::string type = text_of(payload.find("type"));
  if (type == "Transfer" || type == "OpenChannel") {
    row.kind = type == "Transfer" ? "transfer" : "channel-open";
    row.amount_pulse = text_of(payload.find(type == "Transfer" ? "amount_pulse" : "deposit_pulse"));
    row.counterparty = text_of(payload.find(direction == "in" ? "sender" : "recipient"));
  } else if (type == "CloseChannel" || type == "RefundChannel") {
    row.kind = type == "CloseChannel" ? "channel-close" : "channel-refund";
    row.counterparty = text_of(payload.find("channel_id_hex"));
  } else {
    row.kind = type.empty() ? "?" : type;
  }
}

std::string shorten(const std::string& text, std::size_t keep) {
  return text.size() <= keep ? text : text.substr(0, keep) + "…";
}

std::string pad(std::string text, std::size_t width, bool right) {
  // Width counts characters; "…" is three bytes but one column.
  std::size_t columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  if (columns >= width) return text;
  std::string fill(width - columns, ' ');
  return right ? fill + text : text + fill;
}

}  // namespace

std::vector<HistoryRow> history_rows(const json::Array& txs, std::uint64_t height) {
  std::vector<HistoryRow> rows;
  for (const auto& entry : txs) {
    if (!entry.is_object()) continue;
    HistoryRow row;
    row.tx_hash = text_of(entry.find("txHash"));
    row.direction = text_of(entry.find("direction"));
    const json::Value* confirmed = entry.find("confirmed");
    row.confirmed = confirmed != nullptr && confirmed->is_bool() && confirmed->as_bool();
    if (auto block = integer_member(entry, "blockHeight"); block && row.confirmed) {
      row.confirmations = height >= *block ? height - *block + 1 : 1;
    }
    if (const json::Value* payload = entry.find("payload"); payload && payload->is_object()) {
      fill_from_payload(*payload, row.direction, row);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string history_table(const std::vector<HistoryRow>& rows) {
  if (rows.empty()) return "no transactions\n";
  std::string out = pad("DIR", 5, false) + pad("KIND", 15, false) + pad("AMOUNT (RILO)", 22, true) +
                    "  " + pad("COUNTERPARTY", 22, false) + pad("CONF", 6, true) + "  TX\n";
  for (const auto& r : rows) {
    std::string amount = "-";
    if (auto pulse = wire::parse_u128_decimal(r.amount_pulse); pulse && !r.amount_pulse.empty()) {
      amount = (r.direction == "out" ? "-" : r.direction == "in" ? "+" : "") + display_rilo(*pulse);
    }
    const std::string conf = r.confirmed ? std::to_string(r.confirmations) : "pending";
    out += pad(r.direction, 5, false) + pad(r.kind, 15, false) + pad(amount, 22, true) + "  " +
           pad(shorten(r.counterparty, 18), 22, false) + pad(conf, 7, true) + "  " +
           shorten(r.tx_hash, 16) + "\n";
  }
  return out;
}

json::Value history_json(const std::vector<HistoryRow>& rows) {
  json::Value out = json::Value::empty_array();
  for (const auto& r : rows) {
    json::Value e = json::Value::empty_object();
    e.add("txHash", json::Value(r.tx_hash));
    e.add("direction", json::Value(r.direction));
    e.add("kind", json::Value(r.kind));
    e.add("amountPulse", r.amount_pulse.empty() ? json::Value() : json::Value(r.amount_pulse));
    e.add("counterparty", json::Value(r.counterparty));
    e.add("confirmed", json::Value(r.confirmed));
    e.add("confirmations", json::Value::from_u64(r.confirmations));
    out.push(std::move(e));
  }
  return out;
}

}  // namespace rilo::wallet
