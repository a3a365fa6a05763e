// send: a signed transfer to another address.
#include "amount/amount_parse.hpp"
#include "commands/commands.hpp"
#include "commands/submit_flow.hpp"
#include "commands/tx_prep.hpp"
#include "rilo/wire/decimal.hpp"
#include "tx/tx_builder.hpp"

namespace rilo::wallet {

namespace json = wire::json;

CommandResult cmd_send(Context& ctx) {
  // What the command line alone can settle (address, amount, fee, their sum) is checked before
  // prepare_signed_tx unlocks the wallet and contacts the node.
  RILO_TRY(ctx.args().check_known({"to", "amount", "fee", "wait", "timeout"}, 1));
  auto to = ctx.args().required("to");
  if (!to) return make_err(std::move(to).error());
  RILO_TRY(check_address(*to, "recipient"));
  auto amount_text = ctx.args().required("amount");
  if (!amount_text) return make_err(std::move(amount_text).error());
  auto amount = parse_amount(*amount_text);
  if (!amount) return make_err(std::move(amount).error());
  if (*amount == 0) return make_err(std::string("the amount must be more than zero"));
  auto fee = fee_from_args(ctx.args());
  if (!fee) return make_err(std::move(fee).error());
  // Written as a subtraction because the sum itself could wrap round to a small number and pass
  // the balance check. With a maximum of 255, amount 250 and fee 10, 250 > 245 is refused, while
  // the sum would have become 4.
  if (*amount > U128_MAX - *fee) return make_err(std::string("amount plus fee is too large"));

  // The sum cannot be 0 here, since the amount is not, so the balance check is not skipped.
  auto prep = prepare_signed_tx(ctx, *amount + *fee);
  if (!prep) return make_err(std::move(prep).error());
  auto tx = build_transfer(prep->key, TxHeader{prep->chain_id, prep->nonce, *fee}, *to, *amount);
  if (!tx) return make_err(std::move(tx).error());
  // Shown before submitting, so a user (or a log) sees it while --wait is still waiting.
  ctx.announce("sending " + display_rilo(*amount) + " RILO to " + *to + " (fee " +
               display_rilo(*fee) + " RILO)\n");
  auto report = submit_and_follow(ctx, prep->node, *tx);
  if (!report) return make_err(std::move(report).error());
  // Added to the queued and the confirmed report alike. Amounts go out as decimal text, since many
  // JSON readers would round large numbers.
  report->json.add("amountPulse", json::Value(wire::format_u128(*amount)));
  report->json.add("feePulse", json::Value(wire::format_u128(*fee)));
  report->json.add("from", json::Value(prep->key.address()));
  report->json.add("to", json::Value(*to));
  ctx.print(report->json, report->text);
  return {};
}

}  // namespace rilo::wallet
