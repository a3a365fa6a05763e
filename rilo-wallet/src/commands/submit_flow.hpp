// Submitting a signed transaction and, with --wait, following it until a block holds it.
//   submit_and_follow  submits; with --wait polls "rilo_getTx" every half second (with a live
//                      status line) until it is confirmed, for at most --timeout (default 2m).
//                      Returns the report: members "txHash", "status" ("MEMPOOL_QUEUED" or
//                      "CONFIRMED") and, once confirmed, "blockHeight" and "confirmations";
//                      `text` gets the matching human lines.
//   follow_tx          the waiting part alone (faucet payments, the wait command); on time-out
//                      the text names the "rilo-wallet wait HASH" command to go on waiting.
//   wait_options       the options every submitting command takes: "wait", "timeout".
#pragma once

#include <chrono>
#include <string>

#include "commands/context.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/transaction.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {

struct SubmitReport {
  wire::json::Value json;
  std::string text;
};

Result<SubmitReport, std::string> submit_and_follow(Context& ctx, const NodeClient& node,
                                                    const wire::SignedTransaction& tx);
Result<SubmitReport, std::string> follow_tx(Context& ctx, const NodeClient& node,
                                            const std::string& tx_hash);

// Fee from --fee in the units of --amount (default BASE_TX_FEE_PULSE); below the base fee is
// refused here already.
Result<u128, std::string> fee_from_args(const Args& args);

}  // namespace rilo::wallet
