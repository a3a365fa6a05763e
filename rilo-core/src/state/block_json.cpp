/*
 * Reads and writes block headers and whole blocks as JSON through two constant field tables, one
 * per type. Each table drives text output, conversion to a JSON value and reading alike, so both
 * directions share one set of names. The text readers parse first and then hand the value to the
 * matching from_value function.
 */
#include "rilo/state/block.hpp"
#include "rilo/wire/json_fields.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::state {

namespace json = wire::json;

namespace {

using json::field;

// A field added to BlockHeader is neither written nor read back until it is listed here. The
// quoted names are the JSON keys, so renaming one stops earlier texts from matching.
constexpr auto HEADER = json::record(
    "BlockHeader", field("height", &BlockHeader::height), field("chain_id", &BlockHeader::chain_id),
    field("prev_hash", &BlockHeader::prev_hash), field("tx_root", &BlockHeader::tx_root),
    field("state_root", &BlockHeader::state_root), field("timestamp", &BlockHeader::timestamp),
    field("difficulty", &BlockHeader::difficulty), field("nonce", &BlockHeader::nonce),
    field("miner_address", &BlockHeader::miner_address),
    field("reward_pulse", &BlockHeader::reward_pulse),
    field("burned_pulse", &BlockHeader::burned_pulse));

// The header and each transaction are nested records, read back by the functions named as template
// arguments. The two hashes are stored as given and are not recomputed from the header on reading.
constexpr auto BLOCK = json::record(
    "Block", field<json::Nested<&block_header_from_value>>("header", &Block::header),
    field("hash", &Block::hash), field("pow_hash", &Block::pow_hash),
    field<json::Sequence<json::Nested<&wire::transaction_from_value>>>("txs", &Block::txs));

}  // namespace

void append_json(std::string& out, const BlockHeader& header) {
  json::append_record(out, HEADER, header);
}

void append_json(std::string& out, const Block& block) {
  json::append_record(out, BLOCK, block);
}

std::string to_json(const BlockHeader& header) {
  std::string out;
  append_json(out, header);
  return out;
}

std::string to_json(const Block& block) {
  std::string out;
  append_json(out, block);
  return out;
}

json::Value to_json_value(const BlockHeader& header) {
  return json::record_value(HEADER, header);
}

json::Value to_json_value(const Block& block) {
  return json::record_value(BLOCK, block);
}

Result<BlockHeader, std::string> block_header_from_value(const json::Value& value) {
  return json::read_record_as(value, HEADER);
}

Result<BlockHeader, std::string> block_header_from_json(std::string_view text) {
  return json::read_text(text, [](const json::Value& v) { return block_header_from_value(v); });
}

Result<Block, std::string> block_from_value(const json::Value& value) {
  return json::read_record_as(value, BLOCK);
}

Result<Block, std::string> block_from_json(std::string_view text) {
  return json::read_text(text, [](const json::Value& v) { return block_from_value(v); });
}

}  // namespace rilo::state
