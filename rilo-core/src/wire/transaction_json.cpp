/*
 * Converts transactions to and from JSON through constant tables that pair each JSON key with a
 * struct member. Writing, sizing, building a json::Value and reading all go through the same
 * tables, so a change to a table reaches all four. The envelope table holds the payload as a
 * nested value, and the payload table tells the kinds apart by the "type" key.
 */
#include "rilo/wire/transaction_json.hpp"

#include "rilo/wire/json_fields.hpp"

namespace rilo::wire {

namespace {

using json::field;

constexpr auto TRANSFER = json::record(
    "Transfer", field("sender", &Transfer::sender), field("recipient", &Transfer::recipient),
    field("amount_pulse", &Transfer::amount_pulse), field("fee_pulse", &Transfer::fee_pulse));

constexpr auto OPEN_CHANNEL = json::record(
    "OpenChannel", field("sender", &OpenChannel::sender),
    field("recipient", &OpenChannel::recipient),
    field("deposit_pulse", &OpenChannel::deposit_pulse),
    field("root_hash_hex", &OpenChannel::root_hash_hex),
    field("max_steps", &OpenChannel::max_steps),
    field("unit_price_pulse", &OpenChannel::unit_price_pulse),
    field("expires_at", &OpenChannel::expires_at), field("fee_pulse", &OpenChannel::fee_pulse));

constexpr auto CLOSE_CHANNEL = json::record(
    "CloseChannel", field("channel_id_hex", &CloseChannel::channel_id_hex),
    field("final_preimage_hex", &CloseChannel::final_preimage_hex),
    field("steps", &CloseChannel::steps), field("fee_pulse", &CloseChannel::fee_pulse));

constexpr auto REFUND_CHANNEL =
    json::record("RefundChannel", field("channel_id_hex", &RefundChannel::channel_id_hex),
                 field("fee_pulse", &RefundChannel::fee_pulse));

// A payload kind takes part in writing, sizing and reading through its record in this list, so a
// new kind needs a record here as well.
constexpr auto PAYLOAD = json::tagged_union<TxPayload>("TxPayload", "type", TRANSFER, OPEN_CHANNEL,
                                                       CLOSE_CHANNEL, REFUND_CHANNEL);

// The payload is a variant and has no plain field form, so its entry names payload_from_value as
// the nested reader. That function is defined further down but must already be declared here,
// because the table takes its address at compile time.
constexpr auto ENVELOPE =
    json::record("SignedTransaction", field("chain_id", &SignedTransaction::chain_id),
                 field("nonce", &SignedTransaction::nonce),
                 field<json::Nested<&payload_from_value>>("payload", &SignedTransaction::payload),
                 field("public_key_hex", &SignedTransaction::public_key_hex),
                 field("signature_hex", &SignedTransaction::signature_hex));

}  // namespace

std::string_view payload_type_name(const TxPayload& payload) {
  return PAYLOAD.variant_name(payload);
}

void append_json(std::string& out, const TxPayload& payload) {
  json::append_tagged(out, PAYLOAD, payload);
}

void append_json(std::string& out, const SignedTransaction& tx) {
  json::append_record(out, ENVELOPE, tx);
}

std::string to_json(const SignedTransaction& tx) {
  std::string out;
  // Counts the two hex fields by their real length and allows 512 characters for everything else.
  // This is only a hint to avoid regrowth: a longer text still comes out whole, as the string
  // grows when needed.
  out.reserve(tx.public_key_hex.size() + tx.signature_hex.size() + 512);
  append_json(out, tx);
  return out;
}

std::size_t json_size(const TxPayload& payload) {
  return json::tagged_size(PAYLOAD, payload);
}

// Works from the table that append_json writes from, so the size and the text follow the same list
// of fields.
std::size_t json_size(const SignedTransaction& tx) {
  return json::record_size(ENVELOPE, tx);
}

json::Value to_json_value(const TxPayload& payload) {
  return json::tagged_value(PAYLOAD, payload);
}

json::Value to_json_value(const SignedTransaction& tx) {
  return json::record_value(ENVELOPE, tx);
}

Result<TxPayload, std::string> payload_from_value(const json::Value& value) {
  return json::read_tagged_as(value, PAYLOAD);
}

Result<SignedTransaction, std::string> transaction_from_value(const json::Value& value) {
  return json::read_record_as(value, ENVELOPE);
}

Result<SignedTransaction, std::string> transaction_from_json(std::string_view text) {
  // The parsed value goes through the same reader as transaction_from_value, so a transaction
  // inside a larger document and one given as text meet the same field rules.
  return json::read_text(text, [](const json::Value& v) { return transaction_from_value(v); });
}

}  // namespace rilo::wire
