// Typed reading of the state's JSON form from a parsed document.
#include <array>
#include <charconv>
#include <limits>
#include <type_traits>

#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::state {

namespace json = wire::json;
using json::Value;
using Error = std::string;

namespace {

std::string invalid_type(const Value& v, std::string_view expected) {
  return "invalid type: " + json::describe(v) + ", expected " + std::string(expected);
}

bool is_unsigned_integer_text(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

Result<u128, Error> read_unsigned(const Value& v, u128 max, std::string_view name) {
  if (!v.is_number()) return make_err(invalid_type(v, name));
  const std::string& text = v.number_text();
  if (text.find_first_of(".eE") != std::string::npos) return make_err(invalid_type(v, name));
  auto parsed = is_unsigned_integer_text(text) ? wire::parse_u128_decimal(text)
                                               : Result<u128, std::string>(make_err(Error()));
  if (!parsed.ok() || *parsed > max) {
    return make_err("invalid value: " + json::describe(v) + ", expected " + std::string(name));
  }
  return *parsed;
}

template <typename T>
Result<T, Error> read_uint(const Value& v, std::string_view name) {
  // numeric_limits knows no 128-bit type in strict ISO mode.
  constexpr u128 max = std::is_same_v<T, u128> ? U128_MAX : std::numeric_limits<T>::max();
  auto r = read_unsigned(v, max, name);
  if (!r.ok()) return make_err(std::move(r).error());
  return static_cast<T>(*r);
}

Result<std::string, Error> read_string(const Value& v) {
  if (!v.is_string()) return make_err(invalid_type(v, "a string"));
  return v.as_string();
}

Result<ChannelStatus, Error> read_status(const Value& v) {
  if (!v.is_string()) return make_err(invalid_type(v, "enum ChannelStatus"));
  const std::string& s = v.as_string();
  if (s == "OPEN") return ChannelStatus::Open;
  if (s == "CLOSED") return ChannelStatus::Closed;
  if (s == "REFUNDED") return ChannelStatus::Refunded;
  return make_err("unknown variant `" + s + "`, expected one of `OPEN`, `CLOSED`, `REFUNDED`");
}

// The values of a record's fields in declaration order, from an object (duplicates
// refused, unknown members skipped) or from an array of exactly N values. A field
// listed in `optional` may be absent from an object; its slot is then null.
template <std::size_t N>
Result<std::array<const Value*, N>, Error> record_fields(
    const Value& v, const std::array<std::string_view, N>& names, std::string_view type_name,
    std::string_view optional = {}) {
  std::array<const Value*, N> slots{};
  if (v.is_array()) {
    const auto& items = v.as_array();
    if (items.size() != N) {
      return make_err("invalid length " + std::to_string(items.size()) + ", expected struct " +
                      std::string(type_name) + " with " + std::to_string(N) + " elements");
    }
    for (std::size_t i = 0; i < N; ++i) slots[i] = &items[i];
    return slots;
  }
  if (!v.is_object()) return make_err(invalid_type(v, "struct " + std::string(type_name)));
  for (const json::Member& m : v.as_object()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (m.name != names[i]) continue;
      if (slots[i] != nullptr) return make_err("duplicate field `" + m.name + "`");
      slots[i] = &m.value;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (slots[i] == nullptr && names[i] != optional) {
      return make_err("missing field `" + std::string(names[i]) + "`");
    }
  }
  return slots;
}

// Reads a JSON object keyed by strings into `map`, each value with `read_value`.
template <typename Map, typename ReadValue>
Result<Map, Error> read_map(const Value& v, ReadValue read_value) {
  if (!v.is_object()) return make_err(invalid_type(v, "a map"));
  Map map;
  for (const json::Member& m : v.as_object()) {
    auto value = read_value(m.value);
    if (!value.ok()) return make_err(std::move(value).error());
    // A stored ledger never repeats a key; a repeated one means a damaged text.
    if (!map.emplace(m.name, std::move(value).value()).second) {
      return make_err("duplicate key `" + m.name + "`");
    }
  }
  return map;
}

Result<std::vector<std::uint64_t>, Error> read_timestamps(const Value& v) {
  if (!v.is_array()) return make_err(invalid_type(v, "a sequence"));
  std::vector<std::uint64_t> out;
  out.reserve(v.as_array().size());
  for (const Value& item : v.as_array()) {
    auto t = read_uint<std::uint64_t>(item, "u64");
    if (!t.ok()) return make_err(std::move(t).error());
    out.push_back(*t);
  }
  return out;
}

// Assigns a field read by `read` into `target`, returning early on failure.
#define RILO_READ_FIELD(target, read)                                       \
  do {                                                                      \
    auto rilo_field_ = (read);                                              \
    if (!rilo_field_.ok()) return make_err(std::move(rilo_field_).error()); \
    (target) = std::move(rilo_field_).value();                              \
  } while (0)

}  // namespace

Result<AccountState, Error> account_state_from_value(const Value& v) {
  static constexpr std::array<std::string_view, 2> names{"balance_pulse", "nonce"};
  auto fields = record_fields(v, names, "AccountState");
  if (!fields.ok()) return make_err(std::move(fields).error());
  const auto& f = *fields;
  AccountState a;
  RILO_READ_FIELD(a.balance_pulse, read_uint<u128>(*f[0], "u128"));
  RILO_READ_FIELD(a.nonce, read_uint<std::uint64_t>(*f[1], "u64"));
  return a;
}

Result<ChannelState, Error> channel_state_from_value(const Value& v) {
  static constexpr std::array<std::string_view, 12> names{
      "channel_id",    "sender",           "recipient",  "deposit_pulse", "root_hash_hex",
      "max_steps",     "unit_price_pulse", "expires_at", "status",        "settled_amount_pulse",
      "steps_settled", "opened_height"};
  auto fields = record_fields(v, names, "ChannelState");
  if (!fields.ok()) return make_err(std::move(fields).error());
  const auto& f = *fields;
  ChannelState c;
  RILO_READ_FIELD(c.channel_id, read_string(*f[0]));
  RILO_READ_FIELD(c.sender, read_string(*f[1]));
  RILO_READ_FIELD(c.recipient, read_string(*f[2]));
  RILO_READ_FIELD(c.deposit_pulse, read_uint<u128>(*f[3], "u128"));
  RILO_READ_FIELD(c.root_hash_hex, read_string(*f[4]));
  RILO_READ_FIELD(c.max_steps, read_uint<std::uint32_t>(*f[5], "u32"));
  RILO_READ_FIELD(c.unit_price_pulse, read_uint<u128>(*f[6], "u128"));
  RILO_READ_FIELD(c.expires_at, read_uint<std::uint64_t>(*f[7], "u64"));
  RILO_READ_FIELD(c.status, read_status(*f[8]));
  RILO_READ_FIELD(c.settled_amount_pulse, read_uint<u128>(*f[9], "u128"));
  RILO_READ_FIELD(c.steps_settled, read_uint<std::uint32_t>(*f[10], "u32"));
  RILO_READ_FIELD(c.opened_height, read_uint<std::uint64_t>(*f[11], "u64"));
  return c;
}

Result<ChainState, Error> chain_state_from_value(const Value& v) {
  static constexpr std::array<std::string_view, 10> names{
      "chain_id",           "height",
      "tip_hash",           "difficulty",
      "recent_timestamps",  "total_minted_pulse",
      "total_burned_pulse", "cumulative_work",
      "accounts",           "channels"};
  auto fields = record_fields(v, names, "ChainState", "cumulative_work");
  if (!fields.ok()) return make_err(std::move(fields).error());
  const auto& f = *fields;
  ChainState s;
  RILO_READ_FIELD(s.chain_id, read_uint<std::uint64_t>(*f[0], "u64"));
  RILO_READ_FIELD(s.height, read_uint<std::uint64_t>(*f[1], "u64"));
  RILO_READ_FIELD(s.tip_hash, read_string(*f[2]));
  RILO_READ_FIELD(s.difficulty, read_uint<std::uint64_t>(*f[3], "u64"));
  RILO_READ_FIELD(s.recent_timestamps, read_timestamps(*f[4]));
  RILO_READ_FIELD(s.total_minted_pulse, read_uint<u128>(*f[5], "u128"));
  RILO_READ_FIELD(s.total_burned_pulse, read_uint<u128>(*f[6], "u128"));
  if (f[7] != nullptr) RILO_READ_FIELD(s.cumulative_work, read_uint<u128>(*f[7], "u128"));
  RILO_READ_FIELD(s.accounts, read_map<AccountMap>(*f[8], account_state_from_value));
  RILO_READ_FIELD(s.channels, read_map<ChannelMap>(*f[9], channel_state_from_value));
  return s;
}

Result<ChainState, Error> chain_state_from_json(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc.ok()) return make_err(std::move(doc).error());
  return chain_state_from_value(*doc);
}

}  // namespace rilo::state
