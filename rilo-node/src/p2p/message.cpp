/*
 * Turns peer messages into JSON and back from one set of record tables, so writing and reading
 * share the same member names. "Blocks" answers have a second path: a builder splices block texts
 * between a fixed prefix and suffix until the size limit is reached. Both answer functions feed
 * that builder and stop at the first text it refuses.
 */
#include "p2p/message.hpp"

#include <algorithm>

#include "rilo/wire/json_fields.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace rilo::p2p {

namespace json = wire::json;

namespace {

// A message is serialised into a growable buffer that starts at this capacity.
constexpr std::size_t INITIAL_BUFFER_CAPACITY = 128;

// Must match what the BLOCKS table writes, "kind" first and then "blocks", or spliced answers
// would differ from write_message's output.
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

namespace {

// A "Blocks" payload taking block texts in order while they fit in `limit` bytes.
class BlocksAnswerBuilder {
 public:
  BlocksAnswerBuilder(std::size_t limit, std::size_t expected_size) : limit_(limit) {
    // Reserves the expected size, but no more than the limit, since the payload stops growing
    // there.
    answer_.payload.reserve(
        std::max(INITIAL_BUFFER_CAPACITY,
                 std::min(limit, expected_size + BLOCKS_PREFIX.size() + BLOCKS_SUFFIX.size())));
    answer_.payload += BLOCKS_PREFIX;
  }

  // Appends the text when it fits; false (nothing appended) when it does not.
  bool add(std::string_view block_text) {
    const std::size_t separator = answer_.block_count > 0 ? 1 : 0;
    // The suffix is counted in advance so that finish() has room for it. With a limit of 50 and
    // texts of 10 bytes, the first gives 27 + 10 + 2 = 39, the second 37 + 1 + 10 + 2 = 50 and
    // still fits, and a third is refused.
    if (answer_.payload.size() + separator + block_text.size() + BLOCKS_SUFFIX.size() > limit_)
      return false;
    if (separator) answer_.payload += ',';
    answer_.payload += block_text;
    ++answer_.block_count;
    return true;
  }

  // Callable only on an rvalue, because it moves the payload out and leaves the builder spent.
  BlocksAnswer finish() && {
    answer_.payload += BLOCKS_SUFFIX;
    return std::move(answer_);
  }

 private:
  std::size_t limit_;
  BlocksAnswer answer_;
};

}  // namespace

BlocksAnswer write_blocks_answer(std::span<const state::Block> blocks, std::size_t limit) {
  BlocksAnswerBuilder builder(limit, 0);
  std::string block_text;
  for (const auto& block : blocks) {
    block_text.clear();
    state::append_json(block_text, block);
    // Stops instead of trying later, smaller blocks: the answer must be an unbroken prefix,
    // without gaps.
    if (!builder.add(block_text)) break;
  }
  return std::move(builder).finish();
}

BlocksAnswer blocks_answer_from_texts(std::span<const std::string> block_texts, std::size_t limit) {
  std::size_t total = 0;
  // One extra byte per text covers the commas.
  for (const auto& text : block_texts) total += text.size() + 1;
  BlocksAnswerBuilder builder(limit, total);
  for (const auto& text : block_texts) {
    if (!builder.add(text)) break;
  }
  return std::move(builder).finish();
}

}  // namespace rilo::p2p
