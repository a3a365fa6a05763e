#include "p2p/message.hpp"

#include "rilo/wire/json_fields.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::p2p {

namespace json = wire::json;

namespace {

// A message is serialised into a growable buffer that starts at this capacity.
constexpr std::size_t INITIAL_BUFFER_CAPACITY = 128;

constexpr std::string_view BLOCKS_PREFIX = R"({"kind":"Blocks","blocks":[)";
constexpr std::string_view BLOCKS_SUFFIX = "]}";

using json::field;

constexpr auto HELLO =
    json::record("Hello", field("chain_id", &Hello::chain_id), field("height", &Hello::height),
                 field("tip_hash", &Hello::tip_hash));
constexpr auto GET_BLOCKS =
    json::record("GetBlocks", field("from_height", &GetBlocks::from_height));
constexpr auto BLOCKS = json::record(
    "Blocks",
    field<json::Sequence<json::Nested<&state::block_from_value>>>("blocks", &Blocks::blocks));
constexpr auto NEW_BLOCK = json::record(
    "NewBlock", field<json::Nested<&state::block_from_value>>("block", &NewBlock::block));
constexpr auto NEW_TX =
    json::record("NewTx", field<json::Nested<&wire::transaction_from_value>>("tx", &NewTx::tx));

constexpr auto MESSAGE = json::tagged_union<P2pMessage>("P2pMessage", "kind", HELLO, GET_BLOCKS,
                                                        BLOCKS, NEW_BLOCK, NEW_TX);

}  // namespace

std::string_view message_kind(const P2pMessage& message) {
  return MESSAGE.variant_name(message);
}

std::string write_message(const P2pMessage& message) {
  std::string out;
  out.reserve(INITIAL_BUFFER_CAPACITY);
  json::append_tagged(out, MESSAGE, message);
  return out;
}

Result<P2pMessage, std::string> read_message(std::string_view text) {
  return json::read_text(text,
                         [](const json::Value& v) { return json::read_tagged_as(v, MESSAGE); });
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
