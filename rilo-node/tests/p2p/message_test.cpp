/*
 * Pins the JSON text of the peer messages, checks that reading inverts writing, and lists texts
 * that must be refused. Exact strings fix the member order, while round trips through
 * write_message and read_message cover the values. The last test compares two ways of building a
 * size-limited "Blocks" answer, from block objects and from already serialized texts, using
 * write_message as the reference for both.
 */
#include "p2p/message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "p2p/frame.hpp"
#include "p2p_fixtures.hpp"

namespace rilo::p2p {
namespace {

using testing::sample_block;
using testing::sample_transaction;

TEST(P2pMessageJson, GetBlocksFrameBytes) {
  const std::string payload = write_message(GetBlocks{5});
  EXPECT_EQ(payload, R"({"kind":"GetBlocks","from_height":5})");
  ASSERT_EQ(payload.size(), 36u);
  // 36 is 0x24, so the header is three zero bytes followed by 0x24.
  EXPECT_EQ(encode_frame_length(static_cast<std::uint32_t>(payload.size())),
            (std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0x24}));
}

TEST(P2pMessageJson, WritesKindFirstThenTheMembersInOrder) {
  EXPECT_EQ(write_message(Hello{7, 12, "ab"}),
            R"({"kind":"Hello","chain_id":7,"height":12,"tip_hash":"ab"})");
  EXPECT_EQ(write_message(Blocks{}), R"({"kind":"Blocks","blocks":[]})");
  const auto block = sample_block(3);
  const std::string announce = write_message(NewBlock{block});
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // check; the rest of the block's text is left unpinned.
  EXPECT_EQ(announce.rfind(R"({"kind":"NewBlock","block":{"header":{"height":3,)", 0), 0u)
      << announce;
  const std::string tx = write_message(NewTx{sample_transaction(1)});
  EXPECT_EQ(tx.rfind(R"({"kind":"NewTx","tx":{"chain_id":)", 0), 0u) << tx;
}

TEST(P2pMessageJson, EveryVariantReadsBackAsWritten) {
  const std::vector<P2pMessage> messages = {
      Hello{1, 0, std::string(64, '0')},
      GetBlocks{18446744073709551615u},
      Blocks{},
      Blocks{{sample_block(4), sample_block(5)}},
      NewBlock{sample_block(9)},
      NewTx{sample_transaction(2)},
  };
  for (const auto& m : messages) {
    auto back = read_message(write_message(m));
    ASSERT_TRUE(back.ok()) << write_message(m) << ": " << back.error();
    EXPECT_EQ(*back, m) << write_message(m);
  }
}

TEST(P2pMessageJson, KindMayStandAnywhereAndForeignMembersAreSkipped) {
  auto m =
      read_message(R"({"height":3,"tip_hash":"x","extra":[1,{}],"chain_id":2,"kind":"Hello"})");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(*m, P2pMessage(Hello{2, 3, "x"}));
}

TEST(P2pMessageJson, UnreadableTexts) {
  struct Case {
    const char* text;
    const char* why;
  };
  // Each text is meant to break one rule, such as a "hello" message whose members are otherwise
  // complete. Only the refusal is checked, not the error text.
  const std::vector<Case> cases = {
      {R"({"from_height":5})", "missing kind"},
      {R"({"kind":"Ping","from_height":5})", "unknown kind"},
      {R"({"kind":"hello","chain_id":1,"height":0,"tip_hash":""})", "kind is case-sensitive"},
      {R"({"kind":5,"from_height":5})", "kind not a string"},
      {R"({"kind":"GetBlocks"})", "missing member"},
      {R"({"kind":"GetBlocks","from_height":"5"})", "member of the wrong type"},
      {R"({"kind":"GetBlocks","from_height":-1})", "negative height"},
      {R"({"kind":"GetBlocks","from_height":1.5})", "fractional height"},
      {R"({"kind":"Hello","chain_id":1,"height":0,"tip_hash":7})", "tip hash not a string"},
      {R"({"kind":"Blocks","blocks":{}})", "blocks not an array"},
      {R"({"kind":"Blocks","blocks":[{}]})", "block without members"},
      {R"({"kind":"NewBlock","block":null})", "block null"},
      {R"({"kind":"GetBlocks","from_height":5)", "truncated JSON"},
      {"\xff\xfe", "not UTF-8"},
      {"[]", "not an object"},
  };
  for (const auto& c : cases) EXPECT_FALSE(read_message(c.text).ok()) << c.why;
}

TEST(P2pMessageJson, NewTxWithoutSignatureIsUnreadable) {
  std::string text = write_message(NewTx{sample_transaction(3)});
  const auto at = text.find(R"(,"signature_hex":)");
  ASSERT_NE(at, std::string::npos);
  // The searched text is 17 characters long, so the value's opening quote is at at + 17 and the
  // search for the closing quote starts one past it. Erasing from the leading comma through that
  // closing quote keeps the JSON well formed, so the missing member is the only reason to refuse
  // it.
  text.erase(at, text.find('"', at + 18) + 1 - at);
  auto m = read_message(text);
  ASSERT_FALSE(m.ok()) << text;
  EXPECT_EQ(m.error(), "missing field `signature_hex`");
}

TEST(BlocksAnswer, TakesTheFirstBlocksThatFitTheLimitFromBlocksOrTheirTexts) {
  const std::vector<state::Block> blocks = {sample_block(1), sample_block(2), sample_block(3)};
  std::vector<std::string> texts;
  for (const auto& block : blocks) texts.push_back(state::to_json(block));
  // The sizes come from complete messages, so they include the surrounding object and the commas
  // between blocks. That puts the limits below exactly on the boundaries, whatever size the sample
  // blocks have.
  const std::size_t whole = write_message(Blocks{blocks}).size();
  const std::size_t two = write_message(Blocks{{blocks[0], blocks[1]}}).size();
  const std::size_t one = write_message(Blocks{{blocks[0]}}).size();

  struct Case {
    std::size_t limit;
    std::size_t expected_blocks;
  };
  // A limit equal to the message size still fits. One byte less drops the last block: whole - 1
  // gives 2 blocks, and one - 1 gives an answer with an empty list rather than a failure.
  for (const Case c : {Case{MAX_FRAME_LEN, 3}, Case{whole, 3}, Case{whole - 1, 2}, Case{two, 2},
                       Case{one, 1}, Case{one - 1, 0}}) {
    const auto answer = write_blocks_answer(blocks, c.limit);
    EXPECT_EQ(answer.block_count, c.expected_blocks) << "limit " << c.limit;
    EXPECT_LE(answer.payload.size(), c.limit);
    // The answer must hold a leading run of the blocks, with none left out in the middle.
    const std::vector<state::Block> prefix(blocks.begin(), blocks.begin() + c.expected_blocks);
    EXPECT_EQ(answer.payload, write_message(Blocks{prefix})) << "limit " << c.limit;
    // Splicing stored texts must give the same bytes as serializing the blocks, so a change to the
    // format of one path has to be made in the other.
    const auto spliced = blocks_answer_from_texts(texts, c.limit);
    EXPECT_EQ(spliced.payload, answer.payload) << "limit " << c.limit;
    EXPECT_EQ(spliced.block_count, answer.block_count);
  }
}

}  // namespace
}  // namespace rilo::p2p
