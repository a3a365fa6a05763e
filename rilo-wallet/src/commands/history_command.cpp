// history: what moved the balance of the wallet's address, newest first.
#include "commands/channel_common.hpp"
#include "commands/commands.hpp"
#include "commands/history_table.hpp"
#include "rilo/wire/decimal.hpp"
#include "rpc/node_methods.hpp"

namespace rilo::wallet {
namespace {

namespace json = wire::json;

constexpr std::uint64_t DEFAULT_HISTORY_LIMIT = 20;
// Mining rewards are found by reading blocks, as the node keeps no index of them: the newest
// 100, which is one "rilo_listBlocks" answer (the node's most) and a bounded read for it.
constexpr std::uint64_t REWARD_WINDOW_BLOCKS = 100;

// The records of the channels that closes and refunds in `txs` settle (to show the amounts);
// a channel the node does not know yet (opened in the same pending batch) is left out.
Result<ChannelRecords, std::string> settled_channels(const NodeClient& node,
                                                     const json::Array& txs) {
  ChannelRecords records;
  for (const std::string& id : settled_channel_ids(txs)) {
    auto found = get_channel(node, id);
    if (!found) return make_err(std::move(found).error());
    if (found->is_null()) continue;
    auto record = read_channel_record(*found);
    if (!record) return make_err(std::move(record).error());
    records.emplace(id, std::move(*record));
  }
  return records;
}

std::uint64_t oldest_height(const json::Array& blocks) {
  if (blocks.empty() || !blocks.back().is_object()) return 0;
  const json::Value* header = blocks.back().find("header");
  if (header == nullptr || !header->is_object()) return 0;
  auto height = integer_member(*header, "height");
  return height ? *height : 0;
}

struct History {
  std::vector<HistoryRow> rows;
  std::uint64_t rewards_from = 0;  // the oldest block read for mining rewards
};

Result<History, std::string> read_history(const NodeClient& node, const std::string& address,
                                          std::uint64_t height, std::uint64_t limit) {
  auto txs = list_address_txs(node, address, limit);
  if (!txs) return make_err(std::move(txs).error());
  auto channels = settled_channels(node, *txs);
  if (!channels) return make_err(std::move(channels).error());
  auto blocks = list_blocks(node, REWARD_WINDOW_BLOCKS);
  if (!blocks) return make_err(std::move(blocks).error());
  auto mined = mining_rows(*blocks, address, height);
  if (!mined) return make_err(std::move(mined).error());
  return History{merge_rows(tx_rows(*txs, height, *channels), std::move(*mined), limit),
                 oldest_height(*blocks)};
}

}  // namespace

CommandResult cmd_history(Context& ctx) {
  RILO_TRY(ctx.args().check_known({"limit"}, 1));
  std::uint64_t limit = DEFAULT_HISTORY_LIMIT;
  if (auto text = ctx.args().option("limit")) {
    auto n = wire::parse_u64_decimal(*text);
    if (!n || *n == 0 || *n > 100) return make_err(std::string("--limit must be 1 to 100"));
    limit = *n;
  }
  auto address = ctx.address();
  if (!address) return make_err(std::move(address).error());
  auto node = ctx.node();
  if (!node) return make_err(std::move(node).error());
  auto height = chain_height(*node);
  if (!height) return make_err(std::move(height).error());
  auto history = read_history(*node, *address, *height, limit);
  if (!history) return make_err(std::move(history).error());
  json::Value out = json::Value::empty_object();
  out.add("address", json::Value(*address));
  out.add("height", json::Value::from_u64(*height));
  out.add("rewardsFromHeight", json::Value::from_u64(history->rewards_from));
  out.add("txs", history_json(history->rows));
  ctx.print(out, history_table(history->rows));
  return {};
}

}  // namespace rilo::wallet
