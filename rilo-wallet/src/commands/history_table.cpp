/*
 * Renders history rows as a fixed-width text table or as a JSON array, keeping the order and
 * number of rows it is given. The table shortens long ids and shows amounts in RILO; the JSON
 * keeps full ids and the amounts in pulse as they came. The header in history_table and the cells
 * in table_line repeat the same widths, so a column must be changed in both.
 */
#include "commands/history_table.hpp"

#include <ctime>

#include "amount/amount_parse.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// The ellipsis comes on top of `keep`: text cut to 18 takes 19 columns, within the 22 that
// table_line gives it.
std::string shorten(const std::string& text, std::size_t keep) {
  return text.size() <= keep ? text : text.substr(0, keep) + "…";
}

std::string pad(std::string text, std::size_t width, bool right) {
  // Width counts characters; "…" is three bytes but one column.
  std::size_t columns = 0;
  // UTF-8 continuation bytes have the top bits 10 and are not counted, so only the first byte of a
  // character adds a column.
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
  // Text that is too wide is left whole: the line shifts, but no digits of an amount are lost.
  if (columns >= width) return text;
  std::string fill(width - columns, ' ');
  return right ? fill + text : text + fill;
}

std::string rilo_cell(const std::string& pulse_text, Flow flow) {
  auto pulse = wire::parse_u128_decimal(pulse_text);
  if (pulse_text.empty() || !pulse) return "-";
  const char* sign = flow == Flow::Credit ? "+" : flow == Flow::Debit ? "-" : "";
  return sign + display_rilo(*pulse);
}

std::string table_line(const HistoryRow& r) {
  const bool reward = r.kind == "mining-reward";
  const std::string date = r.timestamp ? format_utc(*r.timestamp) : "pending";
  // A reward's counterparty is the block hash, so the table shows the height in its place.
  const std::string other =
      reward && r.block_height ? "block " + std::to_string(*r.block_height) : r.counterparty;
  const std::string conf = r.confirmed ? std::to_string(r.confirmations) : "pending";
  return pad(date, 21, false) + pad(r.direction, 5, false) + pad(r.kind, 15, false) +
         pad(rilo_cell(r.amount_pulse, r.flow), 22, true) +
         pad(rilo_cell(r.fee_pulse, Flow::None), 12, true) + "  " +
         pad(shorten(other, 18), 22, false) + pad(conf, 7, true) + "  " +
         (reward ? std::string("-") : shorten(r.tx_hash, 16)) + "\n";
}

json::Value text_or_null(const std::string& text) {
  return text.empty() ? json::Value() : json::Value(text);
}

json::Value count_or_null(const std::optional<std::uint64_t>& n) {
  return n ? json::Value::from_u64(*n) : json::Value();
}

}  // namespace

std::string format_utc(std::uint64_t unix_seconds) {
  // Tested before the cast, as a huge unsigned value could turn negative in time_t.
  if (unix_seconds > static_cast<std::uint64_t>(253402300799)) return "?";  // past year 9999
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  if (::gmtime_r(&t, &parts) == nullptr) return "?";
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0) return "?";
  return text;
}

std::string history_table(const std::vector<HistoryRow>& rows) {
  if (rows.empty()) return "no transactions\n";
  std::string out = pad("DATE (UTC)", 21, false) + pad("DIR", 5, false) + pad("KIND", 15, false) +
                    pad("AMOUNT (RILO)", 22, true) + pad("FEE (RILO)", 12, true) + "  " +
                    pad("COUNTERPARTY", 22, false) + pad("CONF", 7, true) + "  TX\n";
  for (const auto& r : rows) out += table_line(r);
  return out;
}

json::Value history_json(const std::vector<HistoryRow>& rows) {
  json::Value out = json::Value::empty_array();
  for (const auto& r : rows) {
    json::Value e = json::Value::empty_object();
    e.add("txHash", text_or_null(r.tx_hash));
    e.add("direction", json::Value(r.direction));
    e.add("kind", json::Value(r.kind));
    // Amounts stay decimal strings, because 128-bit values exceed what many JSON readers hold
    // exactly in a number.
    e.add("amountPulse", text_or_null(r.amount_pulse));
    e.add("feePulse", text_or_null(r.fee_pulse));
    e.add("counterparty", json::Value(r.counterparty));
    e.add("blockHeight", count_or_null(r.block_height));
    e.add("timestamp", count_or_null(r.timestamp));
    e.add("confirmed", json::Value(r.confirmed));
    // A pending row gives 0 here, not null.
    e.add("confirmations", json::Value::from_u64(r.confirmations));
    out.push(std::move(e));
  }
  return out;
}

}  // namespace rilo::wallet
