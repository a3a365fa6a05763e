/*
 * Takes a chain state back to what it was before a block, and stores the record needed for that as
 * JSON. The record holds the earlier scalar fields plus, for each listed account and channel, its
 * prior value or null if it did not exist. undo_block applies the entries and then the scalars;
 * the field tables serve both writing and reading.
 */
#include "rilo/state/block_undo.hpp"

#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/json_fields.hpp"

namespace rilo::state {

namespace json = wire::json;

namespace {

using json::field;

// An optional record: null for none, else the record with `Element`.
template <typename Element>
struct Maybe {
  template <typename T>
  static void write(std::string& out, const std::optional<T>& v) {
    if (v) {
      Element::write(out, *v);
    } else {
      out += "null";
    }
  }
  template <typename T>
  static json::Value value(const std::optional<T>& v) {
    return v ? Element::value(*v) : json::Value();
  }
  template <typename T>
  static json::ReadStatus read(const json::Value& v, std::optional<T>& out) {
    // Null resets `out`, so a value it held before does not survive.
    if (v.is_null()) {
      out.reset();
      return {};
    }
    // The element is read into a fresh item, and `out` is assigned only once that has finished.
    T item{};
    RILO_TRY(Element::read(v, item));
    out = std::move(item);
    return {};
  }
};

using AccountJson = json::Nested<&account_state_from_value>;
using ChannelJson = json::Nested<&channel_state_from_value>;

// A null prior means the account was absent before the block, which is different from a prior with
// zero balance and nonce: the first is erased on undo, the second is written back.
constexpr auto ACCOUNT_PRIOR =
    json::record("AccountPrior", field("address", &AccountPrior::address),
                 field<Maybe<AccountJson>>("prior", &AccountPrior::prior));
constexpr auto CHANNEL_PRIOR =
    json::record("ChannelPrior", field("channel_id", &ChannelPrior::channel_id),
                 field<Maybe<ChannelJson>>("prior", &ChannelPrior::prior));

Result<AccountPrior, std::string> account_prior_from_value(const json::Value& v) {
  return json::read_record_as(v, ACCOUNT_PRIOR);
}
Result<ChannelPrior, std::string> channel_prior_from_value(const json::Value& v) {
  return json::read_record_as(v, CHANNEL_PRIOR);
}

}  // namespace

// Found by the Nested codec beside the record types.
void append_json(std::string& out, const AccountPrior& p) {
  json::append_record(out, ACCOUNT_PRIOR, p);
}
void append_json(std::string& out, const ChannelPrior& p) {
  json::append_record(out, CHANNEL_PRIOR, p);
}
json::Value to_json_value(const AccountPrior& p) {
  return json::record_value(ACCOUNT_PRIOR, p);
}
json::Value to_json_value(const ChannelPrior& p) {
  return json::record_value(CHANNEL_PRIOR, p);
}

namespace {

// The two lists are read through the prior readers above, and the record types' append_json and
// to_json_value overloads have to be declared before this table for the nested codec.
constexpr auto BLOCK_UNDO = json::record(
    "BlockUndo", field("height", &BlockUndo::height), field("tip_hash", &BlockUndo::tip_hash),
    field("difficulty", &BlockUndo::difficulty),
    field<json::Sequence<>>("recent_timestamps", &BlockUndo::recent_timestamps),
    field("total_minted_pulse", &BlockUndo::total_minted_pulse),
    field("total_burned_pulse", &BlockUndo::total_burned_pulse),
    field("cumulative_work", &BlockUndo::cumulative_work),
    field<json::Sequence<json::Nested<&account_prior_from_value>>>("accounts",
                                                                   &BlockUndo::accounts),
    field<json::Sequence<json::Nested<&channel_prior_from_value>>>("channels",
                                                                   &BlockUndo::channels));

// Puts back one entry's prior value, or removes an entry the block created.
template <typename Map, typename Prior>
void restore(Map& map, const std::string& key, const std::optional<Prior>& prior) {
  // For example, an account that went from 50 to 30 has prior 50 and is overwritten with it; one
  // first seen in the block has no prior and is erased.
  if (prior) {
    map.insert_or_assign(key, *prior);
  } else {
    map.erase(key);
  }
}

// The scalar fields, which a state and an undo record name alike, from one to the other.
template <typename From, typename To>
void copy_scalars(const From& from, To& to) {
  // Serves both directions, so a scalar added to both types needs a line only here, besides its
  // entry in the JSON table. The chain id is not copied.
  to.height = from.height;
  to.tip_hash = from.tip_hash;
  to.difficulty = from.difficulty;
  to.recent_timestamps = from.recent_timestamps;
  to.total_minted_pulse = from.total_minted_pulse;
  to.total_burned_pulse = from.total_burned_pulse;
  to.cumulative_work = from.cumulative_work;
}

}  // namespace

// Take this before the block changes the state, since undo_block writes these values back as they
// are. The accounts and channels lists are left as default construction makes them.
BlockUndo scalars_of(const ChainState& state) {
  BlockUndo undo;
  copy_scalars(state, undo);
  return undo;
}

void restore_scalars(ChainState& state, const BlockUndo& undo) {
  copy_scalars(undo, state);
}

// Entries are applied in list order, so if a key were listed twice the later prior would win.
void undo_block(ChainState& state, const BlockUndo& undo) {
  for (const auto& entry : undo.accounts) restore(state.accounts, entry.address, entry.prior);
  for (const auto& entry : undo.channels) restore(state.channels, entry.channel_id, entry.prior);
  restore_scalars(state, undo);
}

std::string to_json(const BlockUndo& undo) {
  std::string out;
  json::append_record(out, BLOCK_UNDO, undo);
  return out;
}

// Only the JSON shape is checked here; nothing ties the record to a particular state.
Result<BlockUndo, std::string> block_undo_from_json(std::string_view text) {
  return json::read_text(text,
                         [](const json::Value& v) { return json::read_record_as(v, BLOCK_UNDO); });
}

}  // namespace rilo::state
