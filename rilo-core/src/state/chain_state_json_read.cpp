// Typed reading of the state's JSON form from a parsed document.
#include <array>

#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/json_read.hpp"

namespace rilo::state {

namespace json = wire::json;
using json::Field;
using json::read_into;
using json::ReadStatus;
using json::Value;
using Error = std::string;

namespace {

// Must stay in the order of ChannelStatus, since read_status casts the index found here straight
// to the enumeration.
constexpr std::array<std::string_view, 3> STATUS_NAMES{"OPEN", "CLOSED", "REFUNDED"};

// `out` is written only after the name has been matched; "CLOSED", for instance, is index 1 and
// becomes the status with value 1.
ReadStatus read_status(const Value& v, ChannelStatus& out) {
  auto index = json::read_unit_variant(v, "ChannelStatus", STATUS_NAMES);
  if (!index) return make_err(std::move(index).error());
  out = static_cast<ChannelStatus>(*index);
  return {};
}

// Appends without clearing, so `out` has to start empty; chain_state_from_value passes the vector
// of a new state. Array order is kept.
ReadStatus read_timestamps(const Value& v, std::vector<std::uint64_t>& out) {
  return json::read_array(v, [&out](std::size_t, const Value& item) -> ReadStatus {
    auto t = json::read_u64(item);
    // Returning an error from the callback is how one bad item fails the whole array.
    if (!t) return make_err(std::move(t).error());
    out.push_back(*t);
    return {};
  });
}

// A JSON object keyed by strings, each value read with `read_value`.
template <typename Map, typename ReadValue>
ReadStatus read_keyed(const Value& v, Map& out, ReadValue read_value) {
  // The item is read before its key is checked, so a bad value under a repeated key is reported as
  // a bad value. Entries placed before a failure stay in `out`; the caller drops the whole state
  // in that case.
  return json::read_map(v, [&](std::string_view key, const Value& item) -> ReadStatus {
    auto value = read_value(item);
    if (!value) return make_err(std::move(value).error());
    // The store never repeats a key; a repeated one means a damaged text.
    if (!out.emplace(std::string(key), std::move(value).value()).second) {
      return make_err("duplicate key `" + std::string(key) + "`");
    }
    return {};
  });
}

// The position of a name in these three tables is the index the record callbacks below receive, so
// a table and its callback have to change together.
constexpr std::array<Field, 2> ACCOUNT_FIELDS{{{"balance_pulse"}, {"nonce"}}};
// Twelve entries, numbered 0 to 11. Inserting one in the middle shifts all later cases of the
// switch in channel_state_from_value.
constexpr std::array<Field, 12> CHANNEL_FIELDS{{{"channel_id"},
                                                {"sender"},
                                                {"recipient"},
                                                {"deposit_pulse"},
                                                {"root_hash_hex"},
                                                {"max_steps"},
                                                {"unit_price_pulse"},
                                                {"expires_at"},
                                                {"status"},
                                                {"settled_amount_pulse"},
                                                {"steps_settled"},
                                                {"opened_height"}}};
// cumulative_work is the only entry with the extra `true`, and it is also the field that the other
// ChainState table declares with optional_field.
constexpr std::array<Field, 10> CHAIN_STATE_FIELDS{{{"chain_id"},
                                                    {"height"},
                                                    {"tip_hash"},
                                                    {"difficulty"},
                                                    {"recent_timestamps"},
                                                    {"total_minted_pulse"},
                                                    {"total_burned_pulse"},
                                                    {"cumulative_work", true},
                                                    {"accounts"},
                                                    {"channels"}}};

}  // namespace

Result<AccountState, Error> account_state_from_value(const Value& v) {
  AccountState a;
  // The callback fills the local account field by field, and a failed status throws that partial
  // account away, so a caller gets either a complete record or an error.
  auto status = json::read_record(v, {"AccountState", ACCOUNT_FIELDS},
                                  [&a](std::size_t i, const Value& f) -> ReadStatus {
                                    // Index 0 is the balance, read at 128 bits; the only other
                                    // index is 1, the nonce, read at 64 bits.
                                    if (i == 0)
                                      return read_into(json::read_u128(f), a.balance_pulse);
                                    return read_into(json::read_u64(f), a.nonce);
                                  });
  if (!status) return make_err(std::move(status).error());
  return a;
}

Result<ChannelState, Error> channel_state_from_value(const Value& v) {
  ChannelState c;
  auto status = json::read_record(
      v, {"ChannelState", CHANNEL_FIELDS}, [&c](std::size_t i, const Value& f) -> ReadStatus {
        // The reader chosen in each case sets the accepted width: pulse amounts are read as u128,
        // the two step counts as u32, and the expiry and opening height as u64. It should match
        // the type of the member it fills.
        switch (i) {
          case 0:
            return read_into(json::read_string(f), c.channel_id);
          case 1:
            return read_into(json::read_string(f), c.sender);
          case 2:
            return read_into(json::read_string(f), c.recipient);
          case 3:
            return read_into(json::read_u128(f), c.deposit_pulse);
          case 4:
            return read_into(json::read_string(f), c.root_hash_hex);
          case 5:
            return read_into(json::read_u32(f), c.max_steps);
          case 6:
            return read_into(json::read_u128(f), c.unit_price_pulse);
          case 7:
            return read_into(json::read_u64(f), c.expires_at);
          case 8:
            // Status is the one field with a helper of its own, because its text has to be turned
            // into an enumeration value.
            return read_status(f, c.status);
          case 9:
            return read_into(json::read_u128(f), c.settled_amount_pulse);
          case 10:
            return read_into(json::read_u32(f), c.steps_settled);
          // Stands for index 11, opened_height, the last entry of CHANNEL_FIELDS. A field added at
          // the end of the table without its own case would land here too and overwrite
          // opened_height.
          default:
            return read_into(json::read_u64(f), c.opened_height);
        }
      });
  if (!status) return make_err(std::move(status).error());
  return c;
}

Result<ChainState, Error> chain_state_from_value(const Value& v) {
  // Starts from a default state, so a field the callback is not run for keeps its default value.
  ChainState s;
  // Index i follows CHAIN_STATE_FIELDS, not the order of keys that a particular text happens to
  // use.
  auto status = json::read_record(v, {"ChainState", CHAIN_STATE_FIELDS},
                                  [&s](std::size_t i, const Value& f) -> ReadStatus {
                                    switch (i) {
                                      case 0:
                                        return read_into(json::read_u64(f), s.chain_id);
                                      case 1:
                                        return read_into(json::read_u64(f), s.height);
                                      case 2:
                                        return read_into(json::read_string(f), s.tip_hash);
                                      case 3:
                                        return read_into(json::read_u64(f), s.difficulty);
                                      // The list is filled in place by read_timestamps, which
                                      // relies on the new state's vector being empty.
                                      case 4:
                                        return read_timestamps(f, s.recent_timestamps);
                                      case 5:
                                        return read_into(json::read_u128(f), s.total_minted_pulse);
                                      case 6:
                                        return read_into(json::read_u128(f), s.total_burned_pulse);
                                      case 7:
                                        return read_into(json::read_u128(f), s.cumulative_work);
                                      // Each value goes through the same reader that handles a
                                      // lone account, so an error inside one account fails the
                                      // whole state. The map key is taken from the JSON key, as
                                      // the account record itself holds no address.
                                      case 8:
                                        return read_keyed(f, s.accounts, account_state_from_value);
                                      // Stands for index 9, the channels. A channel record also
                                      // carries its own channel_id, and the map key is not
                                      // compared with it here.
                                      default:
                                        return read_keyed(f, s.channels, channel_state_from_value);
                                    }
                                  });
  // The partly filled state is local and is dropped here, including any accounts already placed in
  // its map.
  if (!status) return make_err(std::move(status).error());
  return s;
}

// The value reader is passed as the callback, so text and already parsed documents go through the
// same field checks.
Result<ChainState, Error> chain_state_from_json(std::string_view text) {
  return json::read_text(text, chain_state_from_value);
}

}  // namespace rilo::state
