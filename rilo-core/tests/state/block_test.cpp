/*
 * Pins down the bytes that go into the two hashes of a block header, and the JSON form of headers
 * and blocks. The proof-of-work input is the shorter one; the block hash input is those same bytes
 * followed by state root, nonce, reward and burned amount. One sample header feeds both groups of
 * tests: the hash tests rebuild the inputs by hand, while the JSON tests compare exact text, read
 * it back, and then edit that text to see what the reader accepts or refuses.
 */
#include "rilo/state/block.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/pow/rx_pow.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace {

using rilo::Bytes;
using rilo::state::Block;
using rilo::state::BlockHeader;
using rilo::wire::to_hex;

std::string miner() {
  rilo::Hash32 h;
  h.fill(0x5a);
  return *rilo::crypto::hash32_to_address(h);
}

// The three hash texts use different letters, so swapping two of them changes the input, and
// numbers such as 0x0102 give different bytes in the other byte order.
BlockHeader sample_header() {
  BlockHeader h;
  h.height = 0x0102;
  h.chain_id = 7;
  h.prev_hash = std::string(64, 'a');
  h.tx_root = std::string(64, 'b');
  h.state_root = std::string(64, 'c');
  h.timestamp = 1767000000;
  h.difficulty = 16;
  h.nonce = 0x1122334455667788;
  h.miner_address = miner();
  h.reward_pulse = "50000000000000";
  h.burned_pulse = "0";
  return h;
}

// Big-endian: the loop fills from the last byte backwards while v shifts right, so 0x0102 becomes
// six zero bytes, then 01, 02.
Bytes be64(std::uint64_t v) {
  Bytes b(8);
  for (int i = 7; i >= 0; --i, v >>= 8)
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  return b;
}

void append(Bytes& out, const Bytes& b) {
  out.insert(out.end(), b.begin(), b.end());
}
// Text enters as its plain characters, with no length prefix and no terminator; hex strings are
// not decoded first.
void append(Bytes& out, std::string_view s) {
  out.insert(out.end(), s.begin(), s.end());
}

TEST(BlockHeader, HashInputsAreTheFieldsInTheirOrder) {
  const BlockHeader h = sample_header();
  Bytes pow_input;
  // The chain id precedes the height in the hash input, although the JSON form writes the height
  // first.
  append(pow_input, be64(7));
  append(pow_input, be64(0x0102));
  append(pow_input, h.prev_hash);
  append(pow_input, h.tx_root);
  append(pow_input, be64(1767000000));
  append(pow_input, be64(16));
  append(pow_input, h.miner_address);
  EXPECT_EQ(h.pow_input_bytes(), pow_input);
  // 160 is four 8-byte integers (32) plus two 64-character hash texts (128).
  EXPECT_EQ(pow_input.size(), 160 + h.miner_address.size());

  Bytes hash_input = pow_input;
  append(hash_input, h.state_root);
  append(hash_input, be64(0x1122334455667788));
  append(hash_input, "50000000000000");
  append(hash_input, "0");
  EXPECT_EQ(h.block_hash_input_bytes(), hash_input);
  // Added to the shared bytes are 64 characters of state root, 8 bytes of nonce, 14 digits of
  // reward and 1 digit of burned amount.
  EXPECT_EQ(hash_input.size(), pow_input.size() + 64 + 8 + 14 + 1);

  EXPECT_EQ(h.block_hash(), rilo::crypto::sha3_256(hash_input));
  // The nonce is handed over beside the input bytes, so the same bytes can be tried with many
  // nonces.
  EXPECT_EQ(h.pow_hash(), rilo::pow::eval_rilo_rx_pow(pow_input, h.nonce));
  EXPECT_EQ(h.block_hash_hex(), to_hex(h.block_hash()));
  EXPECT_EQ(h.pow_hash_hex(), to_hex(h.pow_hash()));
  EXPECT_EQ(h.block_hash_hex().size(), 64u);
  EXPECT_EQ(h.block_hash_hex().find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(BlockHeader, WhichFieldsEnterWhichHash) {
  const BlockHeader base = sample_header();
  using Change = std::function<void(BlockHeader&)>;
  // None of these fields is in the PoW input bytes. The changed reward is the same number with a
  // leading zero, which must still alter the block hash because the text itself is hashed.
  const std::vector<Change> block_hash_only = {
      [](BlockHeader& h) { h.nonce += 1; },
      [](BlockHeader& h) { h.state_root[0] = 'd'; },
      [](BlockHeader& h) { h.reward_pulse = "050000000000000"; },
      [](BlockHeader& h) { h.burned_pulse = "1"; },
  };
  // The block hash input starts with the PoW input, so a change to one of these fields has to show
  // in both.
  const std::vector<Change> both = {
      [](BlockHeader& h) { h.chain_id += 1; },
      [](BlockHeader& h) { h.height += 1; },
      [](BlockHeader& h) { h.prev_hash[63] = 'A'; },  // case matters: text is hashed
      [](BlockHeader& h) { h.tx_root[0] = 'c'; },
      [](BlockHeader& h) { h.timestamp += 1; },
      [](BlockHeader& h) { h.difficulty += 1; },
      [](BlockHeader& h) { h.miner_address.back() ^= 1; },
  };
  for (std::size_t i = 0; i < block_hash_only.size(); ++i) {
    BlockHeader h = base;
    block_hash_only[i](h);
    EXPECT_EQ(h.pow_input_bytes(), base.pow_input_bytes()) << i;
    EXPECT_NE(h.block_hash(), base.block_hash()) << i;
  }
  for (std::size_t i = 0; i < both.size(); ++i) {
    BlockHeader h = base;
    both[i](h);
    EXPECT_NE(h.pow_input_bytes(), base.pow_input_bytes()) << i;
    EXPECT_NE(h.block_hash(), base.block_hash()) << i;
  }
}

Block sample_block() {
  Block b;
  b.header = sample_header();
  b.hash = b.header.block_hash_hex();
  b.pow_hash = std::string(64, 'f');  // not checked here: the hashes look only at the header
  // Short strings such as "rilo1a" and "aa" are not real addresses, keys or signatures. The round
  // trip below needs the JSON reader to keep them as they stand rather than verify them.
  b.txs.push_back({7, 0, rilo::wire::Transfer{"rilo1a", "rilo1b", "5", "100000000"}, "aa", "bb"});
  b.txs.push_back({7, 1, rilo::wire::RefundChannel{"cc", "1"}, "dd", "ee"});
  return b;
}

TEST(BlockJson, WritesDeclarationOrderAndRoundTrips) {
  const Block block = sample_block();
  // Integers appear in decimal: height 0x0102 is 258 and nonce 0x1122334455667788 is
  // 1234605616436508552. The amounts are quoted strings.
  const std::string header_text =
      R"({"height":258,"chain_id":7,"prev_hash":")" + std::string(64, 'a') + R"(","tx_root":")" +
      std::string(64, 'b') + R"(","state_root":")" + std::string(64, 'c') +
      R"(","timestamp":1767000000,"difficulty":16,"nonce":1234605616436508552,"miner_address":")" +
      miner() + R"(","reward_pulse":"50000000000000","burned_pulse":"0"})";
  EXPECT_EQ(rilo::state::to_json(block.header), header_text);
  const std::string text = R"({"header":)" + header_text + R"(,"hash":")" + block.hash +
                           R"(","pow_hash":")" + block.pow_hash + R"(","txs":[)" +
                           rilo::wire::to_json(block.txs[0]) + "," +
                           rilo::wire::to_json(block.txs[1]) + "]}";
  EXPECT_EQ(rilo::state::to_json(block), text);

  const auto back = rilo::state::block_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, block);
  EXPECT_EQ(rilo::state::to_json(*back), text);
  // The text writer and the value-tree writer are separate entry points and must give the same
  // bytes.
  EXPECT_EQ(rilo::wire::json::to_compact(rilo::state::to_json_value(block)), text);
  EXPECT_EQ(*rilo::state::block_from_value(rilo::state::to_json_value(block)), block);

  // A block without transactions still needs its txs member in the text, since the reader refuses
  // a block that lacks it.
  Block empty = block;
  empty.txs.clear();
  EXPECT_EQ(*rilo::state::block_from_json(rilo::state::to_json(empty)), empty);
}

TEST(BlockJson, ReadingRules) {
  const std::string header = rilo::state::to_json(sample_header());
  // Cuts one member out of the header text, from its opening quote through the comma after its
  // value. For height that is 13 characters starting at index 1, leaving {"chain_id":7 and so on.
  const auto without = [&](std::string_view member) {
    std::string s = header;
    const std::size_t at = s.find("\"" + std::string(member) + "\":");
    std::size_t end = s.find(",\"", at + 1);
    if (end == std::string::npos) {  // the last member: drop the comma before it instead
      // Here end is the closing brace. Starting one earlier, at the comma, and stopping just
      // before the brace keeps the remaining text valid JSON, so the reader fails on the missing
      // field and not on syntax.
      end = s.size() - 1;
      return s.erase(at - 1, end - at + 1);
    }
    return s.erase(at, end - at + 1);
  };
  for (std::string_view member : {"height", "prev_hash", "nonce", "burned_pulse"}) {
    const auto got = rilo::state::block_header_from_json(without(member));
    ASSERT_FALSE(got.ok()) << member;
    EXPECT_EQ(got.error(), "missing field `" + std::string(member) + "`");
  }
  std::string extra = header;
  // Unknown members are skipped, even when their values are nested.
  extra.insert(1, R"("version":2,"notes":{"a":[1]},)");
  EXPECT_EQ(*rilo::state::block_header_from_json(extra), sample_header());

  std::string twice = header;
  // A repeated field is an error; neither the first nor the last value wins.
  twice.insert(1, R"("nonce":1,)");
  EXPECT_EQ(rilo::state::block_header_from_json(twice).error(), "duplicate field `nonce`");

  std::string as_string = header;
  // The 12 replaced characters are the whole of "height":258. A quoted number is not accepted for
  // an integer field.
  as_string.replace(as_string.find("\"height\":258"), 12, "\"height\":\"258\"");
  EXPECT_FALSE(rilo::state::block_header_from_json(as_string).ok());

  const BlockHeader h = sample_header();
  // A header may also be an array of its values in declaration order, with no names.
  const std::string array_form = R"([258,7,")" + h.prev_hash + R"(",")" + h.tx_root + R"(",")" +
                                 h.state_root + R"(",1767000000,16,1234605616436508552,")" +
                                 h.miner_address + R"(","50000000000000","0"])";
  EXPECT_EQ(*rilo::state::block_header_from_json(array_form), h);
  // The array form nests: header, hash, pow_hash, then the transaction list. Hash "h" is accepted
  // because reading does not recompute hashes.
  const std::string block_array = "[" + array_form + R"(,"h","p",[]])";
  const auto block = rilo::state::block_from_json(block_array);
  ASSERT_TRUE(block.ok()) << block.error();
  EXPECT_EQ(block->header, h);
  EXPECT_EQ(block->hash, "h");

  EXPECT_EQ(
      rilo::state::block_from_json(R"({"header":)" + header + R"(,"hash":"h","pow_hash":"p"})")
          .error(),
      "missing field `txs`");
  // The error of a nested transaction comes through unchanged, naming its own missing field.
  EXPECT_EQ(rilo::state::block_from_json(R"({"header":)" + header +
                                         R"(,"hash":"h","pow_hash":"p","txs":[{"nonce":1}]})")
                .error(),
            "missing field `chain_id`");
  EXPECT_FALSE(rilo::state::block_from_json(R"({"header":)" + header +
                                            R"(,"hash":"h","pow_hash":"p","txs":{}})")
                   .ok());
  EXPECT_FALSE(rilo::state::block_from_json("{").ok());
}

}  // namespace
