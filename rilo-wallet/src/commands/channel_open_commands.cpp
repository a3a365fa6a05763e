// channel open, channel pay: the sender's side of a payment channel.
#include "amount/amount_parse.hpp"
#include "commands/channel_common.hpp"
#include "commands/commands.hpp"
#include "commands/submit_flow.hpp"
#include "commands/tx_prep.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "tx/tx_builder.hpp"
#include "tx/voucher.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// Parses into 64 bits and compares with max before narrowing; cast first, 4294967297 would pass as
// 1. Opening passes the global limit as max, paying passes the limit of the channel itself.
Result<std::uint32_t, std::string> steps_from_args(const Args& args, std::uint32_t max) {
  auto text = args.required("steps");
  if (!text) return make_err(std::move(text).error());
  auto n = wire::parse_u64_decimal(*text);
  if (!n || *n == 0 || *n > max) {
    return make_err("--steps must be a whole number from 1 to " + std::to_string(max));
  }
  return static_cast<std::uint32_t>(*n);
}

// The options of channel open once they have all been checked: steps and unit_price are above
// zero, deposit is their product, and deposit plus fee fits in a u128. expires_in is a length of
// time in seconds, not yet a point in time.
struct OpenRequest {
  std::string recipient;
  std::uint32_t steps = 0;
  u128 unit_price = 0;
  u128 deposit = 0;
  std::uint64_t expires_in = 0;
  u128 fee = 0;
};

// Does every check that needs neither wallet nor node, so a mistyped option is reported before the
// wallet is unlocked.
Result<OpenRequest, std::string> open_request_from_args(const Args& args) {
  OpenRequest r;
  auto to = args.required("to");
  if (!to) return make_err(std::move(to).error());
  RILO_TRY(check_address(*to, "recipient"));
  r.recipient = *to;
  auto steps = steps_from_args(args, MAX_CHANNEL_STEPS);
  if (!steps) return make_err(std::move(steps).error());
  r.steps = *steps;
  auto price_text = args.required("unit-price");
  if (!price_text) return make_err(std::move(price_text).error());
  auto price = parse_amount(*price_text);
  if (!price) return make_err(std::move(price).error());
  if (*price == 0) return make_err(std::string("--unit-price must be more than zero"));
  r.unit_price = *price;
  // Dividing the limit tests the product without computing it, since an unsigned product would
  // wrap silently. With a limit of 10, a price of 4 and 3 steps, 10 / 3 is 3, less than 4, so the
  // 12 is refused. steps is at least 1 here, so the division is defined.
  if (r.unit_price > U128_MAX / r.steps) return make_err(std::string("the deposit is too large"));
  r.deposit = r.unit_price * r.steps;
  auto expiry_text = args.required("expires-in");
  if (!expiry_text) return make_err(std::move(expiry_text).error());
  auto expires_in = parse_duration(*expiry_text);
  if (!expires_in) return make_err(std::move(expires_in).error());
  r.expires_in = *expires_in;
  auto fee = fee_from_args(args);
  if (!fee) return make_err(std::move(fee).error());
  r.fee = *fee;
  // Written as a subtraction so that the test itself cannot wrap. It lets cmd_channel_open add
  // deposit and fee without checking again.
  if (r.deposit > U128_MAX - r.fee) return make_err(std::string("deposit plus fee is too large"));
  return r;
}

}  // namespace

// Works in a fixed order: options, wallet, nonce and key, secret, id, signed transaction, saved
// record, submission. Each step uses results of the ones before it.
CommandResult cmd_channel_open(Context& ctx) {
  RILO_TRY(ctx.args().check_known(
      {"to", "steps", "unit-price", "expires-in", "fee", "wait", "timeout"}, 2));
  auto req = open_request_from_args(ctx.args());
  if (!req) return make_err(std::move(req).error());
  auto wallet = ctx.unlock();
  if (!wallet) return make_err(std::move(wallet).error());
  // Can only be tested once the wallet is open, so it is not among the option checks.
  if (req->recipient == wallet->address()) {
    return make_err(std::string("a channel needs another address as recipient"));
  }
  // Passes everything this transaction takes from the balance, the locked deposit as well as the
  // fee.
  auto prep = prepare_signed_tx(ctx, *wallet, req->deposit + req->fee);
  if (!prep) return make_err(std::move(prep).error());

  ChannelSecretRecord record;
  // Each channel gets its own random secret. Only the chain root computed from it goes into the
  // terms; the secret stays in the wallet's record, where cmd_channel_pay finds it.
  random_bytes(record.secret.bytes.data(), record.secret.bytes.size());
  // Initialised by position, so the values must stay in the order of the fields of
  // OpenChannelTerms. The expiry becomes a point in time only here, after the unlock, so time
  // spent at the passphrase prompt does not shorten the channel's life.
  OpenChannelTerms terms{req->recipient, req->deposit,    chain_root(record.secret, req->steps),
                         req->steps,     req->unit_price, unix_now() + req->expires_in};
  // The id is computed locally from the chain, both parties, the nonce and the root, so the record
  // can be stored under it before the node has seen the channel. The nonce must be the one in the
  // transaction header below, or the id would name another channel.
  auto id = wire::derive_channel_id(prep->chain_id, wallet->address(), req->recipient, prep->nonce,
                                    terms.root);
  if (!id) return make_err(id.error().display());
  record.channel_id = wire::to_hex(*id);
  record.recipient = req->recipient;
  record.max_steps = req->steps;
  record.unit_price_pulse = req->unit_price;
  record.deposit_pulse = req->deposit;
  record.expires_at = terms.expires_at;
  auto tx = build_open_channel(prep->key, TxHeader{prep->chain_id, prep->nonce, req->fee}, terms);
  if (!tx) return make_err(std::move(tx).error());

  // The secret is on disk before the deposit is locked: without it no voucher can be made.
  wallet->secrets().channels.push_back(record);
  RILO_TRY(wallet->save());
  auto report = submit_and_follow(ctx, prep->node, *tx);
  if (!report) {
    wallet->secrets().channels.pop_back();
    (void)wallet->save();
    return make_err(std::move(report).error());
  }
  report->json.add("channelId", json::Value(record.channel_id));
  report->json.add("depositPulse", json::Value(wire::format_u128(req->deposit)));
  report->json.add("unitPricePulse", json::Value(wire::format_u128(req->unit_price)));
  report->json.add("maxSteps", json::Value::from_u64(req->steps));
  report->json.add("expiresAt", json::Value::from_u64(terms.expires_at));
  report->json.add("recipient", json::Value(req->recipient));
  ctx.print(report->json, "opening channel " + record.channel_id + "\n  deposit " +
                              display_rilo(req->deposit) + " RILO = " + std::to_string(req->steps) +
                              " steps x " + display_rilo(req->unit_price) + " RILO, to " +
                              req->recipient + "\n" + report->text);
  return {};
}

// Makes a voucher from the stored secret without contacting the node. The step count is a running
// total, not an addition: after a voucher for 5 steps, paying 3 more takes --steps 8.
CommandResult cmd_channel_pay(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"id", "steps"}, 2));
  auto id = channel_id_from_args(ctx.args());
  if (!id) return make_err(std::move(id).error());
  auto wallet = ctx.unlock();
  if (!wallet) return make_err(std::move(wallet).error());
  // Points into the wallet's own secrets, so the change to paid_steps below is part of what save
  // writes.
  ChannelSecretRecord* record = wallet->secrets().find_channel(*id);
  if (record == nullptr) {
    return make_err("unknown channel " + *id +
                    " (this wallet did not open it, so it holds no "
                    "secret to pay with)");
  }
  auto steps = steps_from_args(ctx.args(), record->max_steps);
  if (!steps) return make_err(std::move(steps).error());
  auto voucher = voucher_for(record->secret, record->max_steps, *steps);
  if (!voucher) return make_err(std::move(voucher).error());
  // paid_steps holds the highest total handed out: asking for 5 and then for 3 leaves it at 5 and
  // skips the save. Saving comes before printing, so if it fails no voucher is shown.
  if (*steps > record->paid_steps) {
    record->paid_steps = *steps;
    RILO_TRY(wallet->save());
  }
  // Cannot wrap for a record made by cmd_channel_open: steps is at most max_steps, and the price
  // times max_steps was checked there.
  const u128 amount = record->unit_price_pulse * *steps;
  const std::string voucher_hex = wire::to_hex(*voucher);
  json::Value out = json::Value::empty_object();
  out.add("channelId", json::Value(*id));
  out.add("steps", json::Value::from_u64(*steps));
  out.add("amountPulse", json::Value(wire::format_u128(amount)));
  out.add("voucher", json::Value(voucher_hex));
  ctx.print(out, "voucher for " + std::to_string(*steps) + " steps (" + display_rilo(amount) +
                     " RILO) on channel " + *id + ":\n" + voucher_hex +
                     "\nthe recipient settles with:\n  rilo-wallet channel close --id " + *id +
                     " --voucher " + voucher_hex + " --steps " + std::to_string(*steps) + "\n");
  return {};
}

}  // namespace rilo::wallet
