// wait: follows a transaction that is already submitted until a block holds it.
#include "commands/commands.hpp"
#include "commands/submit_flow.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wallet {

CommandResult cmd_wait(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"timeout"}, 2));
  // Word 0 is the command itself and word 1 the hash; this test makes the index below valid.
  if (ctx.args().words().size() < 2) return make_err(std::string("missing the transaction hash"));
  const std::string& given = ctx.args().words()[1];
  auto hash = wire::decode_hex32(given);
  if (!hash) {
    return make_err("'" + given +
                    "' is not a transaction hash (64 hex digits): " + hash.error().display());
  }
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  // The decoded hash is encoded again, so the requests and messages use one spelling however it
  // was typed. follow_tx reads --timeout itself from the same context.
  auto report = follow_tx(ctx, *node, wire::to_hex(*hash));
  if (!report) return make_err(std::move(report).error());
  ctx.print(report->json, report->text);
  return {};
}

}  // namespace rilo::wallet
