// channel close (the recipient settles with a voucher), channel refund (the sender reclaims an
// expired channel).
#include <algorithm>

#include "amount/amount_parse.hpp"
#include "commands/channel_common.hpp"
#include "commands/commands.hpp"
#include "commands/submit_flow.hpp"
#include "commands/tx_prep.hpp"
#include "rilo/crypto/hash_chain.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "tx/tx_builder.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

// Says which side of the channel this wallet must be: the recipient to close it, the sender to
// refund it.
enum class Party { Sender, Recipient };

// Carries the results out of prepare_settlement, whose wallet and first node handle end with that
// call. The commands keep pointers into it, so it has to stay alive until they have printed.
struct Settlement {
  ChannelRecord channel;
  PreparedTx prep;
};

// The channel as the node has it, checked to be OPEN and to be this wallet's to settle, and
// everything needed to sign for it.
Result<Settlement, std::string> prepare_settlement(Context& ctx, const std::string& id,
                                                   Party party) {
  auto wallet = ctx.unlock();
  if (!wallet) return make_err(std::move(wallet).error());
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto channel = fetch_channel(*node, id);
  if (!channel) return make_err(std::move(channel).error());
  // Compares with the name that read_channel_record took from channel_status_name, so the spelling
  // must match that function's.
  if (channel->status != "OPEN") {
    return make_err("channel " + id + " is " + channel->status + ", not OPEN; nothing to do");
  }
  // Refers to a string inside channel, so it may be used only before channel is moved into the
  // result.
  const std::string& entitled = party == Party::Sender ? channel->sender : channel->recipient;
  if (entitled != wallet->address()) {
    return make_err(std::string(party == Party::Sender ? "only the channel's sender "
                                                       : "only the channel's recipient ") +
                    entitled + (party == Party::Sender ? " can reclaim it" : " can close it") +
                    "; this wallet is " + wallet->address());
  }
  // Comes after the status and party checks, so nothing is prepared for a channel this wallet
  // cannot settle. The amount is 0 because neither command locks anything from the balance, where
  // cmd_channel_open passes deposit plus fee.
  auto prep = prepare_signed_tx(ctx, *wallet, 0);
  if (!prep) return make_err(std::move(prep).error());
  return Settlement{std::move(*channel), std::move(*prep)};
}

}  // namespace

// Checks in three rounds, the cheapest first: the form of the options, then the channel's status,
// owner and step limit from the node's record, then the voucher against the root. Only then is a
// transaction built and sent.
CommandResult cmd_channel_close(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"id", "voucher", "steps", "fee", "wait", "timeout"}, 2));
  auto id = channel_id_from_args(ctx.args());
  if (!id) return make_err(std::move(id).error());
  auto voucher_text = ctx.args().required("voucher");
  if (!voucher_text) return make_err(std::move(voucher_text).error());
  auto voucher = wire::decode_hex32(*voucher_text);
  if (!voucher)
    return make_err("the voucher is not 64 hex digits (" + voucher.error().display() + ")");
  auto steps_text = ctx.args().required("steps");
  if (!steps_text) return make_err(std::move(steps_text).error());
  auto steps = wire::parse_u64_decimal(*steps_text);
  // The channel's own limit is not known until the record is fetched, so this tests only for zero
  // and for a fit in 32 bits. That fit is what makes the later cast to k lossless.
  if (!steps || *steps == 0 || *steps > UINT32_MAX) {
    return make_err(std::string("--steps must be a whole number of at least 1"));
  }
  auto fee = fee_from_args(ctx.args());
  if (!fee) return make_err(std::move(fee).error());

  auto settlement = prepare_settlement(ctx, *id, Party::Recipient);
  if (!settlement) return make_err(std::move(settlement).error());
  // Both pointers lead into settlement and own nothing.
  const ChannelRecord* channel = &settlement->channel;
  PreparedTx* prep = &settlement->prep;
  if (*steps > channel->max_steps) {
    return make_err("the channel has only " + std::to_string(channel->max_steps) + " steps");
  }
  const auto k = static_cast<std::uint32_t>(*steps);
  // Checks locally that the voucher leads to the channel's root in exactly k steps. A genuine
  // voucher given with the wrong count fails too, which is why the message names both as things to
  // check.
  if (!crypto::verify_keccak_chain(channel->root, *voucher, k)) {
    return make_err("the voucher does not prove " + std::to_string(k) + " steps of channel " + *id +
                    " (check --steps and the voucher)");
  }
  // The id is decoded without a test because channel_id_from_args has already decoded the same
  // text successfully.
  auto tx = build_close_channel(prep->key, TxHeader{prep->chain_id, prep->nonce, *fee},
                                *wire::decode_hex32(*id), *voucher, k);
  if (!tx) return make_err(std::move(tx).error());
  auto report = submit_and_follow(ctx, prep->node, *tx);
  if (!report) return make_err(std::move(report).error());
  // The payout is worked out here for the report, not read back from the node. A product too large
  // for a u128 is replaced by the largest value, which the next line then cuts down to the
  // deposit; k is at least 1, so the division is defined.
  const u128 pay =
      channel->unit_price_pulse > U128_MAX / k ? U128_MAX : channel->unit_price_pulse * k;
  // With a price of 2, 3 steps and a deposit of 10, settled is 6 and 4 goes back. The cap also
  // keeps the subtraction of settled from the deposit below from wrapping.
  const u128 settled = std::min(pay, channel->deposit_pulse);
  report->json.add("channelId", json::Value(*id));
  report->json.add("steps", json::Value::from_u64(k));
  report->json.add("settledPulse", json::Value(wire::format_u128(settled)));
  report->json.add("refundPulse", json::Value(wire::format_u128(channel->deposit_pulse - settled)));
  ctx.print(report->json, "closing channel " + *id + ": " + std::to_string(k) + " steps, " +
                              display_rilo(settled) + " RILO to this wallet, " +
                              display_rilo(channel->deposit_pulse - settled) +
                              " RILO back to the sender\n" + report->text);
  return {};
}

// Shares prepare_settlement with closing but asks for the sender's side. It takes no voucher: the
// expiry time is the only further condition checked here.
CommandResult cmd_channel_refund(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"id", "fee", "wait", "timeout"}, 2));
  auto id = channel_id_from_args(ctx.args());
  if (!id) return make_err(std::move(id).error());
  auto fee = fee_from_args(ctx.args());
  if (!fee) return make_err(std::move(fee).error());
  auto settlement = prepare_settlement(ctx, *id, Party::Sender);
  if (!settlement) return make_err(std::move(settlement).error());
  const ChannelRecord* channel = &settlement->channel;
  PreparedTx* prep = &settlement->prep;
  const std::uint64_t now = unix_now();
  // Judged by this machine's clock. The moment of expiry itself already counts: with an expiry of
  // 1000, a clock at 940 is refused with 60 s to go and one at 1000 passes. Inside the branch now
  // is the smaller number, so the difference cannot wrap.
  if (now < channel->expires_at) {
    return make_err("channel " + *id + " expires at " + std::to_string(channel->expires_at) +
                    " (in " + std::to_string(channel->expires_at - now) +
                    " s); a refund is possible only from then on");
  }
  auto tx = build_refund_channel(prep->key, TxHeader{prep->chain_id, prep->nonce, *fee},
                                 *wire::decode_hex32(*id));
  if (!tx) return make_err(std::move(tx).error());
  auto report = submit_and_follow(ctx, prep->node, *tx);
  if (!report) return make_err(std::move(report).error());
  report->json.add("channelId", json::Value(*id));
  // The whole deposit is reported because prepare_settlement let only an OPEN channel through.
  report->json.add("refundPulse", json::Value(wire::format_u128(channel->deposit_pulse)));
  ctx.print(report->json, "refunding channel " + *id + ": " + display_rilo(channel->deposit_pulse) +
                              " RILO back to this wallet\n" + report->text);
  return {};
}

}  // namespace rilo::wallet
