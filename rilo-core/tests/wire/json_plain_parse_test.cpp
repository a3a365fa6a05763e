/*
 * Compares a plain parser for a subset of JSON with the strict parser. The plain parser either
 * gives a document, which must equal the strict one, or gives nothing. Fixed lists pin both sides
 * of the subset, and generated texts look for disagreement in between.
 */
#include <gtest/gtest.h>

#include "../../src/wire/json_parsers.hpp"
#include "rilo/state/block.hpp"

namespace json = rilo::wire::json;
namespace detail = rilo::wire::json::detail;

namespace {

// Where the plain parser answers, it must give the strict parser's document.
void expect_agreement(std::string_view text) {
  auto plain = detail::parse_plain(text);
  EXPECT_EQ(json::is_plain_document(text), plain.has_value()) << text;
  // No answer is not an error here: the text may be valid JSON outside the subset, so nothing more
  // is compared.
  if (!plain) return;
  auto strict = detail::parse_strict(text);
  ASSERT_TRUE(strict.ok()) << text << ": " << strict.error();
  EXPECT_EQ(*plain, *strict) << text;
}

}  // namespace

TEST(JsonPlainParse, TakesWhatOurWritersProduce) {
  rilo::state::Block block;
  block.header.height = 18446744073709551615ULL;
  block.header.miner_address = "rilo1qqq";
  block.hash = std::string(64, 'a');
  block.txs.resize(2);
  block.txs[1].signature_hex = std::string(6618, '9');
  // An integer past 128 bits, repeated names and nesting of exactly MAX_DEPTH are still inside the
  // subset.
  const std::string cases[] = {
      "0",
      "18446744073709551615",
      "340282366920938463463374607431768211456",
      "true",
      "null",
      R"("")",
      R"("a b~!#$%&'()*+,-./:;<=>?@[]^_`{|}")",
      "\"" + std::string(100, 'x') + "\"",
      "[]",
      "{}",
      " { \"a\" : [ 1 , false ,\t{}\r\n] , \"a\" : \"dup\" } ",
      std::string(json::MAX_DEPTH, '[') + std::string(json::MAX_DEPTH, ']'),
      rilo::state::to_json(block),
  };
  for (const std::string& text : cases) {
    // Asserted separately because expect_agreement returns early and passes when the parser and
    // the predicate both decline.
    EXPECT_TRUE(detail::parse_plain(text).has_value()) << text;
    expect_agreement(text);
  }
}

TEST(JsonPlainParse, LeavesEverythingElseToTheStrictParser) {
  // A 39-digit integer is taken in the test above, while 65 digits are declined here. Valid and
  // invalid texts give the same empty result, so a caller cannot tell from it which of the two it
  // has.
  const std::string cases[] = {
      // valid, but outside the subset
      "-0", "-1", std::string(65, '9'), std::string(400, '9'), "1.5", "1e3", R"("\n")",
      R"("\u0041")", "\"caf\xc3\xa9\"", "\"\x7f\"",
      // the same inside longer strings, at every offset within a word
      "\"0123456789abc\td\"", "\"0123456789abcdefghij\x7f\"", "\"0123456789abcd\x80\"",
      "\"0123456789abcdefg\\n\"", "\"01234567\x1f\"", "\"0123456\"\"",
      // not JSON at all
      "", " ", "01", "+1", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "[1] x", "{} {}",
      "tru", "truex", "nul", "\"abc", "\"a\tb\"", std::string("[1]\0", 4),
      std::string("\"a\0b\"", 5), "\xef\xbb\xbf{}",
      std::string(json::MAX_DEPTH + 1, '[') + std::string(json::MAX_DEPTH + 1, ']'),
      std::string(100000, '[')};
  for (const std::string& text : cases) EXPECT_FALSE(detail::parse_plain(text).has_value()) << text;
}

TEST(JsonPlainParse, AgreesWithTheStrictParserOnArbitraryTexts) {
  std::uint32_t seed = 2024;
  const std::string alphabet = "[]{}\",:0123456789-.e tfalsenru\\";
  std::size_t answered = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths run from 1 to 24, short enough that some texts are valid JSON by chance, such as a
    // lone digit.
    const std::size_t length = 1 + round % 24;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1664525u + 1013904223u;
      text += alphabet[(seed >> 16) % alphabet.size()];
    }
    if (detail::parse_plain(text)) ++answered;
    expect_agreement(text);
  }
  EXPECT_GT(answered, 0u);  // the comparison did meet texts the plain parser takes
}
