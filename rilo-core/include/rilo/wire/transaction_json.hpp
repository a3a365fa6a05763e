// The one JSON form of SignedTransaction and TxPayload (peer messages, stored blocks, JSON-RPC).
// Reading never checks amounts, hex or addresses; preimage.hpp does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rilo/common/result.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::wire {

// Appends the payload compact: "type" (the kind name) first, then the kind's fields in
// declaration order; u32/u64 as integers, every other field a string. Cannot fail.
void append_json(std::string& out, const TxPayload& payload);
// Appends chain_id, nonce, payload, public_key_hex, signature_hex compact, in that order.
void append_json(std::string& out, const SignedTransaction& tx);
std::string to_json(const SignedTransaction& tx);
// Bytes of the text append_json writes, counted without writing it.
std::size_t json_size(const TxPayload& payload);
std::size_t json_size(const SignedTransaction& tx);

// The same members as documents (the RPC writer then sorts them by name).
json::Value to_json_value(const TxPayload& payload);
json::Value to_json_value(const SignedTransaction& tx);

// "type" may stand anywhere and must name a kind exactly ("unknown variant ..." otherwise);
// every field of the kind is required; unknown members are skipped; the array form is the
// kind name, then its fields. Errors are the reader's descriptions (json_read.hpp).
Result<TxPayload, std::string> payload_from_value(const json::Value& value);
// Every member required (the first missing one in declaration order is named), duplicates
// refused, unknown members skipped and dropped; an array of the five values is accepted.
Result<SignedTransaction, std::string> transaction_from_value(const json::Value& value);
// Parses, then reads as transaction_from_value; a parse failure gives parse()'s description.
Result<SignedTransaction, std::string> transaction_from_json(std::string_view text);

}  // namespace rilo::wire
