/*
 * Checks the JSON writers: string quoting, size counts made without writing, document building,
 * insertion-order and sorted output, and short descriptions of values. The counting functions are
 * held to the length of what the appending functions produce, so the two must change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rilo/wire/json.hpp"

namespace json = rilo::wire::json;
using json::Value;

TEST(JsonWrite, QuotingEscapesOnlyQuotesBackslashAndControls) {
  std::string out;
  const char input[] = "a\"b\\c\b\f\n\r\t\x01\x1f\x7f/\xc3\xa9";
  json::append_quoted(out, std::string(input, sizeof input));  // with the final NUL
  EXPECT_EQ(out, std::string("\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/\xc3\xa9\\u0000\""));

  // The same escapes wherever they fall within the eight-byte words the writer scans.
  for (const char c : std::string("\"\\\n\x01\x1f\0", 6)) {
    std::string alone;
    json::append_quoted(alone, std::string(1, c));
    const std::string escape = alone.substr(1, alone.size() - 2);
    // Seventeen characters make two eight-byte words and one left over, so the character meets
    // each offset in a word and the tail.
    for (std::size_t at = 0; at < 17; ++at) {
      std::string text(17, 'a');
      text[at] = c;
      std::string quoted;
      json::append_quoted(quoted, text);
      EXPECT_EQ(quoted, '"' + std::string(at, 'a') + escape + std::string(16 - at, 'a') + '"');
    }
  }
}

TEST(JsonWrite, SizesCountedWithoutWritingEqualTheWrittenText) {
  // Every byte value at every offset of a string longer than two words, and runs of escapes.
  std::vector<std::string> texts = {"", "\"\\\b\f\n\r\t\x01\x1f \x7f\x80\xff", std::string(40, '"'),
                                    std::string(3904, 'a')};
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 17; ++at) {
      std::string text(17, 'a');
      text[at] = static_cast<char>(byte);
      texts.push_back(std::move(text));
    }
  }
  for (const auto& text : texts) {
    std::string out;
    json::append_quoted(out, text);
    ASSERT_EQ(json::quoted_size(text), out.size()) << out;
  }
  // Values on both sides of a change in digit count, 9 to 10 and 99 to 100, plus zero, which still
  // takes one digit, and the 20-digit maximum.
  for (const std::uint64_t v : {0ull, 9ull, 10ull, 99ull, 100ull, 18446744073709551615ull}) {
    std::string out;
    json::append_u64(out, v);
    EXPECT_EQ(json::u64_size(v), out.size()) << out;
  }
}

TEST(JsonWrite, BuildersAndBothWriters) {
  Value doc = Value::empty_object();
  doc.add("zeta", Value::from_u64(18446744073709551615ULL));
  // The smallest i64 is built by subtraction because 9223372036854775808 does not fit a signed
  // 64-bit literal.
  doc.add("alpha", Value::from_i64(-9223372036854775807LL - 1));
  // add and push return a reference to the stored value. `list` and `inner` are no longer used
  // once their parent takes another child, so the test does not rely on references surviving
  // growth.
  Value& list = doc.add("mid", Value::empty_array());
  list.push(Value::from_u128(~static_cast<rilo::u128>(0)));
  list.push(Value("x"));
  Value& inner = list.push(Value::empty_object());
  inner.add("b", Value(true));
  inner.add("a", Value(nullptr));
  inner.add("b", Value(false));
  doc.add("Beta", Value::from_u64(0));

  EXPECT_EQ(json::to_compact(doc),
            R"({"zeta":18446744073709551615,"alpha":-9223372036854775808,)"
            R"("mid":[340282366920938463463374607431768211455,"x",{"b":true,"a":null,"b":false}],)"
            R"("Beta":0})");
  // Objects are sorted at their own level, while arrays keep their order. The two "b" members stay
  // in insertion order, true before false.
  EXPECT_EQ(json::to_sorted(doc),
            R"({"Beta":0,"alpha":-9223372036854775808,)"
            R"("mid":[340282366920938463463374607431768211455,"x",{"a":null,"b":true,"b":false}],)"
            R"("zeta":18446744073709551615})");
}

TEST(JsonWrite, SortedOrderIsByteOrder) {
  auto v = json::parse(R"({"b":1,"\u00e9":2,"a":3,"ab":4,"A":5,"":6})");
  ASSERT_TRUE(v.ok());
  // The byte 0xc3 sorts after "b", so bytes are compared as unsigned, and "a" comes before the
  // longer "ab".
  EXPECT_EQ(json::to_sorted(*v), "{\"\":6,\"A\":5,\"a\":3,\"ab\":4,\"b\":1,\"\xc3\xa9\":2}");
}

TEST(JsonWrite, Describe) {
  const std::pair<const char*, const char*> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-1", "integer `-1`"},
      {"1.5", "floating point `1.5`"},
      {"1e3", "floating point `1e3`"},
      {R"("a\"b")", R"(string "a\"b")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [text, expected] : cases) {
    auto v = json::parse(text);
    ASSERT_TRUE(v.ok()) << text;
    EXPECT_EQ(json::describe(*v), expected);
  }
}
