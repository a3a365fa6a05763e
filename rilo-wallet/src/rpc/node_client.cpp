/*
 * Makes one JSON-RPC call over HTTP and turns whatever goes wrong into a text for the user. The
 * answer is checked from the outside in: transport, HTTP status, JSON, the error member, then the
 * result. Hints for node errors are chosen by how the node's message begins, so a message worded
 * differently loses its hint but is still shown.
 */
#include "rpc/node_client.hpp"

#include "amount/amount_parse.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix simply compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// "insufficient balance: have 5, need 7" -> the two numbers in RILO.
std::string explain_insufficient(std::string_view message) {
  const auto have_at = message.find("have ");
  const auto need_at = message.find(", need ");
  // An empty string means no hint; the caller then shows the node's message alone.
  if (have_at == std::string_view::npos || need_at == std::string_view::npos) return "";
  // In the example above "have " is at 22 and ", need " at 28, so the first number starts at 27
  // with length 28 - 22 - 5 = 1. The second runs from 35 to the end.
  auto have = wire::parse_u128_decimal(message.substr(have_at + 5, need_at - have_at - 5));
  auto need = wire::parse_u128_decimal(message.substr(need_at + 7));
  if (!have || !need) return "";
  return "the account has " + display_rilo(*have) + " RILO but this needs " + display_rilo(*need) +
         " RILO (amount plus fee)";
}

}  // namespace

// No prefix in this list begins another, so the order of the tests does not matter.
std::string explain_node_error(std::string_view message) {
  if (starts_with(message, "insufficient balance")) return explain_insufficient(message);
  // Trying again helps because prepare_signed_tx asks the node for the next nonce on each run.
  if (starts_with(message, "invalid nonce")) {
    return "another transaction from this account was confirmed or is pending; try again";
  }
  if (starts_with(message, "channel not found")) return "no channel with that id on this chain";
  if (starts_with(message, "channel is not OPEN")) {
    return "the channel was already closed or refunded";
  }
  if (starts_with(message, "hashchain verification failed")) {
    return "the voucher does not prove that many steps of this channel";
  }
  if (starts_with(message, "channel has not expired yet")) {
    return "a refund is only possible once the channel has expired";
  }
  if (starts_with(message, "unknown RPC method")) {
    return "this node does not offer that method (is it an older or different node?)";
  }
  if (starts_with(message, "faucet/miner treasury empty")) {
    return "the node's own account cannot pay yet; wait for it to mine a few blocks";
  }
  if (starts_with(message, "faucet is permanently disabled")) {
    return "there is no faucet on mainnet";
  }
  // The blank keeps longer words that start with "fee" from matching. The amount is written out
  // here, so a change of the base fee has to be made in this text too.
  if (starts_with(message, "fee ")) return "raise the fee with --fee (at least 100000000 pulse)";
  return "";
}

Result<json::Value, std::string> NodeClient::call(std::string_view method,
                                                  json::Value params) const {
  json::Value request = json::Value::empty_object();
  request.add("jsonrpc", json::Value("2.0"));
  // A fixed id is enough, as each request has its own connection and gets a single answer.
  request.add("id", json::Value::from_u64(1));
  request.add("method", json::Value(method));
  request.add("params", std::move(params));
  auto answer = post_json(url_, json::to_compact(request), timeout_);
  if (!answer) return make_err(std::move(answer).error());
  // Tested before parsing, since a refusal need not carry JSON. At most 300 bytes of its body are
  // quoted.
  if (answer->status != 200) {
    return make_err("the node refused the request (HTTP " + std::to_string(answer->status) +
                    "): " + answer->body.substr(0, 300));
  }
  auto doc = json::parse(answer->body);
  if (!doc || !doc->is_object()) {
    return make_err("the node at " + url_.text + " sent an answer that is not JSON-RPC");
  }
  // An "error" member that is null counts as no error.
  if (const json::Value* error = doc->find("error"); error != nullptr && !error->is_null()) {
    const json::Value* message = error->find("message");
    // Without a message text the whole error object is shown, so no detail is lost.
    std::string text = message != nullptr && message->is_string() ? message->as_string()
                                                                  : json::to_compact(*error);
    std::string out = std::string(method) + ": " + text;
    // The hint is looked up from the bare text, not from `out`, where the method name in front
    // would defeat the prefix tests.
    if (std::string hint = explain_node_error(text); !hint.empty()) out += " (" + hint + ")";
    return make_err(std::move(out));
  }
  const json::Value* result = doc->find("result");
  // Only a missing member is refused. A result of null passes, which get_channel allows for.
  if (result == nullptr) {
    return make_err("the node at " + url_.text + " sent an answer without a result");
  }
  return *result;
}

}  // namespace rilo::wallet
