#include "rilo/wire/transaction_json.hpp"

#include <array>
#include <cstdint>
#include <tuple>

#include "rilo/wire/json_read.hpp"

namespace rilo::wire {

namespace {

// One field of a payload kind: its JSON name and where it lives. The tables below drive
// writing, document building and reading alike, so the three cannot disagree.
template <typename K, typename M>
struct FieldDef {
  std::string_view name;
  M K::*member;
};

template <typename K, typename M>
constexpr FieldDef<K, M> field(std::string_view name, M K::*member) {
  return {name, member};
}

template <typename K>
struct KindFields;

template <>
struct KindFields<Transfer> {
  static constexpr auto ALL = std::make_tuple(
      field("sender", &Transfer::sender), field("recipient", &Transfer::recipient),
      field("amount_pulse", &Transfer::amount_pulse), field("fee_pulse", &Transfer::fee_pulse));
};

template <>
struct KindFields<OpenChannel> {
  static constexpr auto ALL = std::make_tuple(
      field("sender", &OpenChannel::sender), field("recipient", &OpenChannel::recipient),
      field("deposit_pulse", &OpenChannel::deposit_pulse),
      field("root_hash_hex", &OpenChannel::root_hash_hex),
      field("max_steps", &OpenChannel::max_steps),
      field("unit_price_pulse", &OpenChannel::unit_price_pulse),
      field("expires_at", &OpenChannel::expires_at), field("fee_pulse", &OpenChannel::fee_pulse));
};

template <>
struct KindFields<CloseChannel> {
  static constexpr auto ALL = std::make_tuple(
      field("channel_id_hex", &CloseChannel::channel_id_hex),
      field("final_preimage_hex", &CloseChannel::final_preimage_hex),
      field("steps", &CloseChannel::steps), field("fee_pulse", &CloseChannel::fee_pulse));
};

template <>
struct KindFields<RefundChannel> {
  static constexpr auto ALL =
      std::make_tuple(field("channel_id_hex", &RefundChannel::channel_id_hex),
                      field("fee_pulse", &RefundChannel::fee_pulse));
};

template <typename K>
constexpr auto reader_fields() {
  return std::apply(
      [](const auto&... f) {
        return std::array<json::Field, sizeof...(f)>{json::Field{f.name}...};
      },
      KindFields<K>::ALL);
}

template <typename K>
inline constexpr auto READER_FIELDS = reader_fields<K>();

constexpr json::RecordSpec PAYLOAD_VARIANTS[] = {
    {"Transfer", READER_FIELDS<Transfer>},
    {"OpenChannel", READER_FIELDS<OpenChannel>},
    {"CloseChannel", READER_FIELDS<CloseChannel>},
    {"RefundChannel", READER_FIELDS<RefundChannel>},
};
constexpr json::UnionSpec PAYLOAD_SPEC{"TxPayload", "type", PAYLOAD_VARIANTS};

constexpr json::Field ENVELOPE_FIELDS[] = {
    {"chain_id"}, {"nonce"}, {"payload"}, {"public_key_hex"}, {"signature_hex"}};
constexpr json::RecordSpec ENVELOPE_SPEC{"SignedTransaction", ENVELOPE_FIELDS};

// ---- writing ----

void append_value(std::string& out, const std::string& s) {
  json::append_quoted(out, s);
}
void append_value(std::string& out, std::uint64_t v) {
  json::append_u64(out, v);
}
void append_value(std::string& out, std::uint32_t v) {
  json::append_u64(out, v);
}

json::Value value_of(const std::string& s) {
  return json::Value(s);
}
json::Value value_of(std::uint64_t v) {
  return json::Value::from_u64(v);
}
json::Value value_of(std::uint32_t v) {
  return json::Value::from_u64(v);
}

// Names are plain ASCII identifiers and need no escaping.
void append_name(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += "\":";
}

template <typename K>
void append_kind(std::string& out, const K& kind) {
  std::apply(
      [&](const auto&... f) {
        ((out += ',', append_name(out, f.name), append_value(out, kind.*(f.member))), ...);
      },
      KindFields<K>::ALL);
}

template <typename K>
void add_kind(json::Value& doc, const K& kind) {
  std::apply(
      [&](const auto&... f) { (doc.add(std::string(f.name), value_of(kind.*(f.member))), ...); },
      KindFields<K>::ALL);
}

// ---- reading ----

json::ReadStatus read_value(const json::Value& v, std::string& out) {
  return json::read_into(json::read_string(v), out);
}
json::ReadStatus read_value(const json::Value& v, std::uint64_t& out) {
  return json::read_into(json::read_u64(v), out);
}
json::ReadStatus read_value(const json::Value& v, std::uint32_t& out) {
  return json::read_into(json::read_u32(v), out);
}

template <typename K>
json::ReadStatus read_kind_field(K& kind, std::size_t index, const json::Value& v) {
  json::ReadStatus status;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... f) {
        ((i++ == index ? (void)(status = read_value(v, kind.*(f.member))) : (void)0), ...);
      },
      KindFields<K>::ALL);
  return status;
}

// The kind at `variant` (the order of PAYLOAD_VARIANTS, which is the order of TxPayload).
TxPayload empty_payload(std::size_t variant) {
  switch (variant) {
    case 0:
      return Transfer{};
    case 1:
      return OpenChannel{};
    case 2:
      return CloseChannel{};
    default:
      return RefundChannel{};
  }
}

}  // namespace

void append_json(std::string& out, const TxPayload& payload) {
  out += "{\"type\":";
  json::append_quoted(out, payload_type_name(payload));
  std::visit([&](const auto& kind) { append_kind(out, kind); }, payload);
  out += '}';
}

void append_json(std::string& out, const SignedTransaction& tx) {
  out += "{\"chain_id\":";
  json::append_u64(out, tx.chain_id);
  out += ",\"nonce\":";
  json::append_u64(out, tx.nonce);
  out += ",\"payload\":";
  append_json(out, tx.payload);
  out += ",\"public_key_hex\":";
  json::append_quoted(out, tx.public_key_hex);
  out += ",\"signature_hex\":";
  json::append_quoted(out, tx.signature_hex);
  out += '}';
}

std::string to_json(const SignedTransaction& tx) {
  std::string out;
  out.reserve(tx.public_key_hex.size() + tx.signature_hex.size() + 512);
  append_json(out, tx);
  return out;
}

json::Value to_json_value(const TxPayload& payload) {
  json::Value doc = json::Value::empty_object();
  doc.add("type", json::Value(payload_type_name(payload)));
  std::visit([&](const auto& kind) { add_kind(doc, kind); }, payload);
  return doc;
}

json::Value to_json_value(const SignedTransaction& tx) {
  json::Value doc = json::Value::empty_object();
  doc.add("chain_id", json::Value::from_u64(tx.chain_id));
  doc.add("nonce", json::Value::from_u64(tx.nonce));
  doc.add("payload", to_json_value(tx.payload));
  doc.add("public_key_hex", json::Value(tx.public_key_hex));
  doc.add("signature_hex", json::Value(tx.signature_hex));
  return doc;
}

Result<TxPayload, std::string> payload_from_value(const json::Value& value) {
  TxPayload payload;
  auto chosen = json::read_tagged(
      value, PAYLOAD_SPEC, [&](std::size_t variant) { payload = empty_payload(variant); },
      [&](std::size_t index, const json::Value& v) {
        return std::visit([&](auto& kind) { return read_kind_field(kind, index, v); }, payload);
      });
  if (!chosen) return make_err(std::move(chosen).error());
  return payload;
}

Result<SignedTransaction, std::string> transaction_from_value(const json::Value& value) {
  SignedTransaction tx;
  auto status =
      json::read_record(value, ENVELOPE_SPEC, [&](std::size_t index, const json::Value& v) {
        switch (index) {
          case 0:
            return json::read_into(json::read_u64(v), tx.chain_id);
          case 1:
            return json::read_into(json::read_u64(v), tx.nonce);
          case 2:
            return json::read_into(payload_from_value(v), tx.payload);
          case 3:
            return json::read_into(json::read_string(v), tx.public_key_hex);
          default:
            return json::read_into(json::read_string(v), tx.signature_hex);
        }
      });
  if (!status) return make_err(std::move(status).error());
  return tx;
}

Result<SignedTransaction, std::string> transaction_from_json(std::string_view text) {
  return json::read_text(text, [](const json::Value& v) { return transaction_from_value(v); });
}

}  // namespace rilo::wire
