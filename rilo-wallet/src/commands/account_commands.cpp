// balance, nonce, faucet: the wallet's account as the node sees it.
#include "amount/amount_parse.hpp"
#include "commands/commands.hpp"
#include "commands/submit_flow.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::wallet {

namespace json = wire::json;

// Reads one balance and shows it in two units: balancePulse is the exact whole number and
// balanceRilo the readable form, so 1500000000000 pulse stands for 1.5 RILO. The exact number goes
// out as decimal text because many JSON readers keep numbers as doubles, which are exact only up
// to 2^53.
CommandResult cmd_balance(Context& ctx) {
  // The 1 equals the word count find_command returns for a one-word command; the channel commands
  // pass 2.
  RILO_TRY(ctx.args().check_known({}, 1));
  auto address = ctx.address();
  if (!address) return make_err(std::move(address).error());
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto balance = get_balance(*node, *address);
  if (!balance) return make_err(std::move(balance).error());
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("balancePulse", json::Value(wire::format_u128(*balance)));
  out.add("balanceRilo", json::Value(display_rilo(*balance)));
  ctx.print(out, display_rilo(*balance) + " RILO\n");
  return {};
}

// Both numbers come from a single get_nonce answer, so they belong to the same reading. next also
// counts pending transactions and can therefore run ahead of confirmed.
CommandResult cmd_nonce(Context& ctx) {
  RILO_TRY(ctx.args().check_known({}, 1));
  auto address = ctx.address();
  if (!address) return make_err(std::move(address).error());
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto nonce = get_nonce(*node, *address);
  if (!nonce) return make_err(std::move(nonce).error());
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("confirmedNonce", json::Value::from_u64(nonce->confirmed));
  out.add("nextNonce", json::Value::from_u64(nonce->next));
  ctx.print(out, "next nonce " + std::to_string(nonce->next) + " (confirmed " +
                     std::to_string(nonce->confirmed) + ")\n");
  return {};
}

// Needs only the address and never unlocks the wallet, since the node signs and pays from its own
// key.
CommandResult cmd_faucet(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"amount", "wait", "timeout"}, 1));
  auto address = ctx.address();
  if (!address) return make_err(std::move(address).error());
  json::Value params = json::Value::empty_object();
  params.add("address", json::Value(*address));
  // Without --amount the member is left out of the request and the node picks the sum. With
  // --amount 1.5 the request carries "1500000000000".
  if (auto text = ctx.args().option("amount")) {
    auto amount = parse_amount(*text);
    if (!amount) return make_err(std::move(amount).error());
    if (*amount == 0) return make_err(std::string("the amount must be more than zero"));
    params.add("amountPulse", json::Value(wire::format_u128(*amount)));
  }
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto paid = node->call("rilo_faucet", std::move(params));
  if (!paid) return make_err(std::move(paid).error());
  auto hash = string_member(*paid, "txHash");
  // The sum reported below is the one the node answers with, not the one asked for, because
  // without --amount only the node knows it.
  auto amount = decimal_member(*paid, "amountPulse");
  if (!hash) return make_err(std::move(hash).error());
  if (!amount) return make_err(std::move(amount).error());
  SubmitReport report;
  if (ctx.args().flag("wait")) {
    auto followed = follow_tx(ctx, *node, *hash);
    if (!followed) return make_err(std::move(followed).error());
    report = std::move(*followed);
  } else {
    // Gives report the same shape that follow_tx would, so the lines after the branch can add
    // their members and text to either one.
    report.json = json::Value::empty_object();
    report.json.add("txHash", json::Value(*hash));
    report.json.add("status", json::Value("MEMPOOL_QUEUED"));
    report.text = "transaction " + *hash + " queued in the mempool\n";
  }
  report.json.add("amountPulse", json::Value(wire::format_u128(*amount)));
  report.json.add("to", json::Value(*address));
  ctx.print(report.json,
            "faucet pays " + display_rilo(*amount) + " RILO to " + *address + "\n" + report.text);
  return {};
}

}  // namespace rilo::wallet
