#include "p2p/message.hpp"

#include <array>

#include "rilo/wire/json.hpp"
#include "rilo/wire/json_read.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::p2p {

namespace json = wire::json;

namespace {

// A message is serialised into a growable buffer that starts at this capacity.
constexpr std::size_t INITIAL_BUFFER_CAPACITY = 128;

constexpr std::string_view BLOCKS_PREFIX = R"({"kind":"Blocks","blocks":[)";
constexpr std::string_view BLOCKS_SUFFIX = "]}";

void open_message(std::string& out, std::string_view kind) {
  out += R"({"kind":)";
  json::append_quoted(out, kind);
}

void append_u64_member(std::string& out, std::string_view name, std::uint64_t value) {
  out += ',';
  json::append_quoted(out, name);
  out += ':';
  json::append_u64(out, value);
}

void write_body(std::string& out, const Hello& m) {
  append_u64_member(out, "chain_id", m.chain_id);
  append_u64_member(out, "height", m.height);
  out += R"(,"tip_hash":)";
  json::append_quoted(out, m.tip_hash);
}

void write_body(std::string& out, const GetBlocks& m) {
  append_u64_member(out, "from_height", m.from_height);
}

void write_body(std::string& out, const Blocks& m) {
  out += R"(,"blocks":[)";
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    if (i > 0) out += ',';
    state::append_json(out, m.blocks[i]);
  }
  out += ']';
}

void write_body(std::string& out, const NewBlock& m) {
  out += R"(,"block":)";
  state::append_json(out, m.block);
}

void write_body(std::string& out, const NewTx& m) {
  out += R"(,"tx":)";
  wire::append_json(out, m.tx);
}

constexpr std::array<json::Field, 3> HELLO_FIELDS = {{{"chain_id"}, {"height"}, {"tip_hash"}}};
constexpr std::array<json::Field, 1> GET_BLOCKS_FIELDS = {{{"from_height"}}};
constexpr std::array<json::Field, 1> BLOCKS_FIELDS = {{{"blocks"}}};
constexpr std::array<json::Field, 1> NEW_BLOCK_FIELDS = {{{"block"}}};
constexpr std::array<json::Field, 1> NEW_TX_FIELDS = {{{"tx"}}};

// In the order of the P2pMessage alternatives.
constexpr std::array<json::RecordSpec, 5> VARIANTS = {{
    {"Hello", HELLO_FIELDS},
    {"GetBlocks", GET_BLOCKS_FIELDS},
    {"Blocks", BLOCKS_FIELDS},
    {"NewBlock", NEW_BLOCK_FIELDS},
    {"NewTx", NEW_TX_FIELDS},
}};
constexpr json::UnionSpec MESSAGE_SPEC = {"P2pMessage", "kind", VARIANTS};

json::ReadStatus read_blocks(const json::Value& v, std::vector<state::Block>& out) {
  return json::read_array(v, [&](std::size_t, const json::Value& element) -> json::ReadStatus {
    auto block = state::block_from_value(element);
    if (!block) return make_err(std::move(block).error());
    out.push_back(std::move(*block));
    return {};
  });
}

json::ReadStatus read_field(P2pMessage& m, std::size_t field, const json::Value& v) {
  if (auto* hello = std::get_if<Hello>(&m)) {
    switch (field) {
      case 0:
        return json::read_into(json::read_u64(v), hello->chain_id);
      case 1:
        return json::read_into(json::read_u64(v), hello->height);
      default:
        return json::read_into(json::read_string(v), hello->tip_hash);
    }
  }
  if (auto* get = std::get_if<GetBlocks>(&m))
    return json::read_into(json::read_u64(v), get->from_height);
  if (auto* blocks = std::get_if<Blocks>(&m)) return read_blocks(v, blocks->blocks);
  if (auto* announce = std::get_if<NewBlock>(&m))
    return json::read_into(state::block_from_value(v), announce->block);
  return json::read_into(wire::transaction_from_value(v), std::get<NewTx>(m).tx);
}

P2pMessage empty_variant(std::size_t index) {
  switch (index) {
    case 0:
      return Hello{};
    case 1:
      return GetBlocks{};
    case 2:
      return Blocks{};
    case 3:
      return NewBlock{};
    default:
      return NewTx{};
  }
}

}  // namespace

std::string_view message_kind(const P2pMessage& message) {
  return VARIANTS[message.index()].name;
}

std::string write_message(const P2pMessage& message) {
  std::string out;
  out.reserve(INITIAL_BUFFER_CAPACITY);
  open_message(out, message_kind(message));
  std::visit([&](const auto& m) { write_body(out, m); }, message);
  out += '}';
  return out;
}

Result<P2pMessage, std::string> read_message(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return make_err(std::move(doc).error());
  P2pMessage message;
  auto chosen = json::read_tagged(
      *doc, MESSAGE_SPEC, [&](std::size_t index) { message = empty_variant(index); },
      [&](std::size_t field, const json::Value& v) { return read_field(message, field, v); });
  if (!chosen) return make_err(std::move(chosen).error());
  return message;
}

BlocksAnswer write_blocks_answer(std::span<const state::Block> blocks, std::size_t limit) {
  BlocksAnswer answer;
  answer.payload.reserve(INITIAL_BUFFER_CAPACITY);
  answer.payload += BLOCKS_PREFIX;
  std::string block_text;
  for (const auto& block : blocks) {
    block_text.clear();
    state::append_json(block_text, block);
    const std::size_t separator = answer.block_count > 0 ? 1 : 0;
    if (answer.payload.size() + separator + block_text.size() + BLOCKS_SUFFIX.size() > limit) break;
    if (separator) answer.payload += ',';
    answer.payload += block_text;
    ++answer.block_count;
  }
  answer.payload += BLOCKS_SUFFIX;
  return answer;
}

}  // namespace rilo::p2p
