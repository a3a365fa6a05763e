/*
 * Hands a signed transaction to the node and, if asked, polls the node until a block holds it or
 * the time limit is reached. Both outcomes give the same kind of report, which the calling command
 * may extend with its own members before printing. Waiting needs only the transaction hash, so it
 * can also start from a transaction submitted earlier. Running out of time is returned as an
 * error, although the transaction has been submitted and may still be confirmed later.
 */
#include "commands/submit_flow.hpp"

#include <thread>

#include "amount/amount_parse.hpp"
#include "rilo/state/apply_tx.hpp"
#include "rilo/wire/decimal.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds POLL_INTERVAL{500};
constexpr std::uint64_t DEFAULT_WAIT_SECONDS = 120;

// The status is not asked from the node: it follows from submit_tx having returned a hash.
SubmitReport queued_report(const std::string& tx_hash) {
  SubmitReport report;
  report.json = json::Value::empty_object();
  report.json.add("txHash", json::Value(tx_hash));
  report.json.add("status", json::Value("MEMPOOL_QUEUED"));
  report.text = "transaction " + tx_hash + " queued in the mempool\n";
  return report;
}

}  // namespace

Result<u128, std::string> fee_from_args(const Args& args) {
  auto text = args.option("fee");
  if (!text) return state::BASE_TX_FEE_PULSE;
  auto fee = parse_amount(*text);
  if (!fee) return make_err(std::move(fee).error());
  // The base fee itself is accepted; only less is refused.
  if (*fee < state::BASE_TX_FEE_PULSE) {
    return make_err("the fee must be at least " + wire::format_u128(state::BASE_TX_FEE_PULSE) +
                    " pulse (" + display_rilo(state::BASE_TX_FEE_PULSE) + " RILO)");
  }
  return *fee;
}

Result<SubmitReport, std::string> follow_tx(Context& ctx, const NodeClient& node,
                                            const std::string& tx_hash) {
  std::uint64_t limit_s = DEFAULT_WAIT_SECONDS;
  if (auto text = ctx.args().option("timeout")) {
    auto parsed = parse_duration(*text);
    if (!parsed) return make_err(std::move(parsed).error());
    limit_s = *parsed;
  }
  // A steady clock keeps the limit right when the system time is changed during the wait.
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(limit_s);
  const std::string short_hash = tx_hash.substr(0, 12) + "…";
  std::string last_state = "not yet seen";
  for (;;) {
    auto status = get_tx(node, tx_hash);
    // One failed request ends the wait; there is no retry. Like the other ways out of the loop,
    // this one ends the status line before returning.
    if (!status) {
      ctx.end_status();
      return make_err(std::move(status).error());
    }
    if (status->confirmed) {
      ctx.end_status();
      SubmitReport report;
      report.json = json::Value::empty_object();
      report.json.add("txHash", json::Value(tx_hash));
      report.json.add("status", json::Value("CONFIRMED"));
      // The height is optional in the node's answer, and 0 is shown when it is absent.
      report.json.add("blockHeight", json::Value::from_u64(status->block_height.value_or(0)));
      report.json.add("confirmations", json::Value::from_u64(status->confirmations));
      report.text = "transaction " + tx_hash + " confirmed in block " +
                    std::to_string(status->block_height.value_or(0)) + "\n";
      return report;
    }
    // Kept outside the loop because the time-out message reports the last state seen.
    last_state = status->found ? "in the mempool" : "not yet seen by the node";
    const auto waited =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    ctx.status_line("waiting for " + short_hash + ": " + last_state + " (" +
                    std::to_string(waited) + "s)");
    // Stops as soon as the next poll would fall after the deadline, instead of sleeping for
    // nothing. As the test follows the request, even a very short limit polls once. With quick
    // answers a limit of 1 s gives two polls, at 0 and just after 0.5 s.
    if (Clock::now() + POLL_INTERVAL > deadline) break;
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  ctx.end_status();
  // Gives the full hash, not the shortened one of the status line, so the command can be copied as
  // it stands.
  return make_err("transaction " + tx_hash + " was not confirmed within " +
                  std::to_string(limit_s) + " s (" + last_state +
                  "); wait longer with: rilo-wallet wait " + tx_hash);
}

Result<SubmitReport, std::string> submit_and_follow(Context& ctx, const NodeClient& node,
                                                    const wire::SignedTransaction& tx) {
  // From here on the hash the node returned is used; none is computed locally.
  auto hash = submit_tx(node, tx);
  if (!hash) return make_err(std::move(hash).error());
  if (!ctx.args().flag("wait")) return queued_report(*hash);
  return follow_tx(ctx, node, *hash);
}

}  // namespace rilo::wallet
