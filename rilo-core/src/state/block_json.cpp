#include "rilo/state/block.hpp"
#include "rilo/wire/json_read.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::state {

namespace json = wire::json;

namespace {

constexpr json::Field HEADER_FIELDS[] = {{"height"},       {"chain_id"},    {"prev_hash"},
                                         {"tx_root"},      {"state_root"},  {"timestamp"},
                                         {"difficulty"},   {"nonce"},       {"miner_address"},
                                         {"reward_pulse"}, {"burned_pulse"}};
constexpr json::RecordSpec HEADER_SPEC{"BlockHeader", HEADER_FIELDS};

constexpr json::Field BLOCK_FIELDS[] = {{"header"}, {"hash"}, {"pow_hash"}, {"txs"}};
constexpr json::RecordSpec BLOCK_SPEC{"Block", BLOCK_FIELDS};

void append_member(std::string& out, std::string_view name, std::uint64_t v) {
  out += '"';
  out += name;
  out += "\":";
  json::append_u64(out, v);
}

void append_member(std::string& out, std::string_view name, const std::string& v) {
  out += '"';
  out += name;
  out += "\":";
  json::append_quoted(out, v);
}

Result<std::vector<wire::SignedTransaction>, std::string> txs_from_value(const json::Value& v) {
  std::vector<wire::SignedTransaction> txs;
  if (v.is_array()) txs.reserve(v.as_array().size());
  auto status =
      json::read_array(v, [&](std::size_t, const json::Value& element) -> json::ReadStatus {
        auto tx = wire::transaction_from_value(element);
        if (!tx) return make_err(std::move(tx).error());
        txs.push_back(std::move(*tx));
        return {};
      });
  if (!status) return make_err(std::move(status).error());
  return txs;
}

}  // namespace

void append_json(std::string& out, const BlockHeader& h) {
  out += '{';
  append_member(out, "height", h.height);
  out += ',';
  append_member(out, "chain_id", h.chain_id);
  out += ',';
  append_member(out, "prev_hash", h.prev_hash);
  out += ',';
  append_member(out, "tx_root", h.tx_root);
  out += ',';
  append_member(out, "state_root", h.state_root);
  out += ',';
  append_member(out, "timestamp", h.timestamp);
  out += ',';
  append_member(out, "difficulty", h.difficulty);
  out += ',';
  append_member(out, "nonce", h.nonce);
  out += ',';
  append_member(out, "miner_address", h.miner_address);
  out += ',';
  append_member(out, "reward_pulse", h.reward_pulse);
  out += ',';
  append_member(out, "burned_pulse", h.burned_pulse);
  out += '}';
}

void append_json(std::string& out, const Block& block) {
  out += "{\"header\":";
  append_json(out, block.header);
  out += ',';
  append_member(out, "hash", block.hash);
  out += ',';
  append_member(out, "pow_hash", block.pow_hash);
  out += ",\"txs\":[";
  for (std::size_t i = 0; i < block.txs.size(); ++i) {
    if (i > 0) out += ',';
    wire::append_json(out, block.txs[i]);
  }
  out += "]}";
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

json::Value to_json_value(const BlockHeader& h) {
  json::Value doc = json::Value::empty_object();
  doc.add("height", json::Value::from_u64(h.height));
  doc.add("chain_id", json::Value::from_u64(h.chain_id));
  doc.add("prev_hash", json::Value(h.prev_hash));
  doc.add("tx_root", json::Value(h.tx_root));
  doc.add("state_root", json::Value(h.state_root));
  doc.add("timestamp", json::Value::from_u64(h.timestamp));
  doc.add("difficulty", json::Value::from_u64(h.difficulty));
  doc.add("nonce", json::Value::from_u64(h.nonce));
  doc.add("miner_address", json::Value(h.miner_address));
  doc.add("reward_pulse", json::Value(h.reward_pulse));
  doc.add("burned_pulse", json::Value(h.burned_pulse));
  return doc;
}

json::Value to_json_value(const Block& block) {
  json::Value doc = json::Value::empty_object();
  doc.add("header", to_json_value(block.header));
  doc.add("hash", json::Value(block.hash));
  doc.add("pow_hash", json::Value(block.pow_hash));
  json::Value txs = json::Value::empty_array();
  for (const auto& tx : block.txs) txs.push(wire::to_json_value(tx));
  doc.add("txs", std::move(txs));
  return doc;
}

Result<BlockHeader, std::string> block_header_from_value(const json::Value& value) {
  BlockHeader h;
  auto status = json::read_record(value, HEADER_SPEC, [&](std::size_t index, const json::Value& v) {
    switch (index) {
      case 0:
        return json::read_into(json::read_u64(v), h.height);
      case 1:
        return json::read_into(json::read_u64(v), h.chain_id);
      case 2:
        return json::read_into(json::read_string(v), h.prev_hash);
      case 3:
        return json::read_into(json::read_string(v), h.tx_root);
      case 4:
        return json::read_into(json::read_string(v), h.state_root);
      case 5:
        return json::read_into(json::read_u64(v), h.timestamp);
      case 6:
        return json::read_into(json::read_u64(v), h.difficulty);
      case 7:
        return json::read_into(json::read_u64(v), h.nonce);
      case 8:
        return json::read_into(json::read_string(v), h.miner_address);
      case 9:
        return json::read_into(json::read_string(v), h.reward_pulse);
      default:
        return json::read_into(json::read_string(v), h.burned_pulse);
    }
  });
  if (!status) return make_err(std::move(status).error());
  return h;
}

Result<BlockHeader, std::string> block_header_from_json(std::string_view text) {
  return json::read_text(text, [](const json::Value& v) { return block_header_from_value(v); });
}

Result<Block, std::string> block_from_value(const json::Value& value) {
  Block block;
  auto status = json::read_record(value, BLOCK_SPEC, [&](std::size_t index, const json::Value& v) {
    switch (index) {
      case 0:
        return json::read_into(block_header_from_value(v), block.header);
      case 1:
        return json::read_into(json::read_string(v), block.hash);
      case 2:
        return json::read_into(json::read_string(v), block.pow_hash);
      default:
        return json::read_into(txs_from_value(v), block.txs);
    }
  });
  if (!status) return make_err(std::move(status).error());
  return block;
}

Result<Block, std::string> block_from_json(std::string_view text) {
  return json::read_text(text, [](const json::Value& v) { return block_from_value(v); });
}

}  // namespace rilo::state
