/*
 * Gives each node method a typed function: it builds the parameters, makes the call and reads the
 * wanted members out of the result. Errors from the call are passed on as they are, while a result
 * of the wrong shape gets its own "unexpected answer" text, so the two can be told apart. The
 * member readers do the type checks for the functions below them. Nothing is cached, so each
 * function asks the node afresh.
 */
#include "rpc/node_methods.hpp"

#include "rilo/wire/decimal.hpp"
#include "rilo/wire/json_read.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

std::string unexpected(std::string_view what) {
  return "unexpected answer from the node: " + std::string(what);
}

// Starts an object with one member; a method that needs more adds to it, as list_address_txs does.
json::Value params_with(std::string_view name, json::Value value) {
  json::Value params = json::Value::empty_object();
  params.add(std::string(name), std::move(value));
  return params;
}

// The array `member` of the method's result object.
Result<json::Array, std::string> array_result(const NodeClient& node, std::string_view method,
                                              json::Value params, std::string_view member) {
  auto r = node.call(method, std::move(params));
  if (!r) return make_err(std::move(r).error());
  const json::Value* array = r->find(member);
  // A missing member and one of another type give the same error, but an empty array is a valid
  // answer. The entries themselves are not checked.
  if (array == nullptr || !array->is_array()) {
    return make_err(unexpected(std::string(method) + " has no " + std::string(member)));
  }
  return array->as_array();
}

}  // namespace

// Takes both spellings, so "5" and 5 each give 5. Text can carry all 128 bits, which many JSON
// writers cannot do with a number. A value that does not parse falls through to the same error as
// a missing one.
Result<u128, std::string> decimal_member(const json::Value& obj, std::string_view name) {
  const json::Value* v = obj.find(name);
  if (v != nullptr && v->is_string()) {
    auto n = wire::parse_u128_decimal(v->as_string());
    if (n) return *n;
  } else if (v != nullptr && v->is_number()) {
    auto n = json::read_u128(*v);
    if (n) return *n;
  }
  return make_err(unexpected("no decimal " + std::string(name)));
}

// A missing member and one that read_u64 rejects end in the same error, which names the member.
Result<std::uint64_t, std::string> integer_member(const json::Value& obj, std::string_view name) {
  const json::Value* v = obj.find(name);
  if (v != nullptr) {
    auto n = json::read_u64(*v);
    if (n) return *n;
  }
  return make_err(unexpected("no integer " + std::string(name)));
}

Result<std::string, std::string> string_member(const json::Value& obj, std::string_view name) {
  const json::Value* v = obj.find(name);
  if (v != nullptr && v->is_string()) return v->as_string();
  return make_err(unexpected("no text " + std::string(name)));
}

Result<json::Value, std::string> chain_info(const NodeClient& node) {
  auto info = node.call("rilo_chainInfo", json::Value());
  // Only a successful call is tested for its shape; a failed one is returned below with its own
  // error.
  if (info && !info->is_object()) return make_err(unexpected("rilo_chainInfo is not an object"));
  return info;
}

// The id comes from the node, not from a setting, so prepare_signed_tx builds for whatever chain
// the node reports.
Result<std::uint64_t, std::string> chain_id(const NodeClient& node) {
  auto info = chain_info(node);
  if (!info) return make_err(std::move(info).error());
  return integer_member(*info, "chainId");
}

Result<std::uint64_t, std::string> chain_height(const NodeClient& node) {
  auto info = chain_info(node);
  if (!info) return make_err(std::move(info).error());
  return integer_member(*info, "height");
}

Result<u128, std::string> get_balance(const NodeClient& node, const std::string& address) {
  auto r = node.call("rilo_getBalance", params_with("address", json::Value(address)));
  if (!r) return make_err(std::move(r).error());
  // Read as a decimal because a balance may exceed 64 bits.
  return decimal_member(*r, "balancePulse");
}

Result<NonceInfo, std::string> get_nonce(const NodeClient& node, const std::string& address) {
  auto r = node.call("rilo_getNonce", params_with("address", json::Value(address)));
  if (!r) return make_err(std::move(r).error());
  // Read with the 128-bit reader so that text and numbers are both accepted, then narrowed below.
  auto confirmed = decimal_member(*r, "confirmedNonce");
  auto next = decimal_member(*r, "nextNonce");
  if (!confirmed) return make_err(std::move(confirmed).error());
  if (!next) return make_err(std::move(next).error());
  // Must come before the casts, which would silently drop the high bits: 2^64 + 5 would turn into
  // nonce 5.
  if (*next > UINT64_MAX || *confirmed > UINT64_MAX) return make_err(unexpected("nonce too large"));
  // Both members have the same type, so the order, confirmed then next, is not guarded by the
  // compiler.
  return NonceInfo{static_cast<std::uint64_t>(*confirmed), static_cast<std::uint64_t>(*next)};
}

Result<std::string, std::string> submit_tx(const NodeClient& node,
                                           const wire::SignedTransaction& tx) {
  auto r = node.call("rilo_submitTx", params_with("tx", wire::to_json_value(tx)));
  if (!r) return make_err(std::move(r).error());
  // This is the hash that follow_tx goes on to poll for.
  return string_member(*r, "txHash");
}

Result<TxStatus, std::string> get_tx(const NodeClient& node, const std::string& tx_hash) {
  auto r = node.call("rilo_getTx", params_with("txHash", json::Value(tx_hash)));
  if (!r) return make_err(std::move(r).error());
  TxStatus status;
  const json::Value* found = r->find("found");
  // Required, because without it a malformed answer would look like a transaction the node has not
  // seen.
  if (found == nullptr || !found->is_bool()) return make_err(unexpected("rilo_getTx has no found"));
  status.found = found->as_bool();
  // An unknown transaction is a normal answer, not an error: follow_tx keeps polling on it. The
  // other members keep their initial values.
  if (!status.found) return status;
  const json::Value* confirmed = r->find("confirmed");
  // A missing or non-boolean member counts as not confirmed, so a waiting caller polls again
  // instead of failing.
  status.confirmed = confirmed != nullptr && confirmed->is_bool() && confirmed->as_bool();
  // Both numbers are optional: if one cannot be read, its error is dropped and the member stays as
  // it was.
  if (auto c = integer_member(*r, "confirmations")) status.confirmations = *c;
  if (auto h = integer_member(*r, "blockHeight")) status.block_height = *h;
  return status;
}

Result<json::Value, std::string> get_channel(const NodeClient& node,
                                             const std::string& channel_id) {
  auto r = node.call("rilo_getChannel", params_with("channelId", json::Value(channel_id)));
  // Null is let through as well as an object, so the caller must test for null before looking up
  // members.
  if (r && !r->is_null() && !r->is_object()) {
    return make_err(unexpected("rilo_getChannel is not a channel record"));
  }
  return r;
}

// The limit is only passed to the node; the length of the returned array is not checked against
// it. The same holds for the two functions below.
Result<json::Array, std::string> list_channels(const NodeClient& node, std::uint64_t limit) {
  return array_result(node, "rilo_listChannels", params_with("limit", json::Value::from_u64(limit)),
                      "channels");
}

Result<json::Array, std::string> list_blocks(const NodeClient& node, std::uint64_t limit) {
  return array_result(node, "rilo_listBlocks", params_with("limit", json::Value::from_u64(limit)),
                      "blocks");
}

Result<json::Array, std::string> list_address_txs(const NodeClient& node,
                                                  const std::string& address, std::uint64_t limit) {
  json::Value params = params_with("address", json::Value(address));
  params.add("limit", json::Value::from_u64(limit));
  return array_result(node, "rilo_listAddressTxs", std::move(params), "txs");
}

}  // namespace rilo::wallet
