// The one JSON form of SignedTransaction, used by peer messages, stored blocks and JSON-RPC.
//
// Written compact, members in declaration order:
//   {"chain_id":1,"nonce":0,"payload":{"type":"Transfer","sender":"…","recipient":"…",
//    "amount_pulse":"5","fee_pulse":"100000000"},"public_key_hex":"…","signature_hex":"…"}
// The payload is internally tagged: "type" (the kind name) first, then the kind's fields.
// u32/u64 fields are JSON integers, every other field a string. to_json_value builds the same
// members as a document (the RPC writer then sorts them by name).
//
// Reading (text, or an already parsed value): every member is required and the first missing
// one in declaration order is named ("missing field `x`"); a member given twice is refused;
// members with other names are skipped (and dropped); "type" may stand anywhere and must name
// a kind exactly ("unknown variant `x`, expected one of `Transfer`, `OpenChannel`,
// `CloseChannel`, `RefundChannel`"); wrong JSON types, negative or fractional numbers and u32
// values above 4294967295 are refused. In place of an object an array of the values in
// declaration order is accepted (for the payload: the kind name, then its fields).
// Amounts, hex and addresses are not checked here (see preimage.hpp).
//
// Contract: pure; reading returns the reader's description on failure, never throws.
#pragma once

#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::wire {

void append_json(std::string& out, const TxPayload& payload);
void append_json(std::string& out, const SignedTransaction& tx);
std::string to_json(const SignedTransaction& tx);

json::Value to_json_value(const TxPayload& payload);
json::Value to_json_value(const SignedTransaction& tx);

Result<TxPayload, std::string> payload_from_value(const json::Value& value);
Result<SignedTransaction, std::string> transaction_from_value(const json::Value& value);
Result<SignedTransaction, std::string> transaction_from_json(std::string_view text);

}  // namespace rilo::wire
