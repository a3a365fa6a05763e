/*
 * Checks the JSON parser mainly by writing its result back as compact text and comparing that with
 * the expected text, down to the spelling of numbers. Other tests cover repeated members, nesting
 * depth, malformed input and generated noise.
 */
#include <gtest/gtest.h>

#include "rilo/wire/json.hpp"

namespace json = rilo::wire::json;

namespace {
std::string round_trip(std::string_view text) {
  auto v = json::parse(text);
  if (!v.ok()) return "error: " + v.error();
  return json::to_compact(*v);
}
}  // namespace

TEST(JsonParse, CompactTextsRoundTripByteForByte) {
  // Numbers keep their source spelling, so "1E+3", "2.50e-7" and integers beyond 128 bits come
  // back unchanged, which a trip through a double would not give.
  const char* cases[] = {
      "null",
      "true",
      "[false,true,null]",
      "0",
      "-0",
      "-1",
      "-9223372036854775808",
      "18446744073709551615",
      "18446744073709551616",
      "340282366920938463463374607431768211455",
      "340282366920938463463374607431768211456",
      "123456789012345678901234567890123456789012345678901234567890",
      "-123456789012345678901234567890",
      "1.5",
      "-0.0",
      "1e3",
      "1E+3",
      "2.50e-7",
      "0.1000000000000000000000000001",
      R"("")",
      R"("café ☃ 𝄞")",
      R"("\"\\\b\f\n\r\t\u0000\u001f")",
      R"({})",
      R"([])",
      R"({"a":1,"b":[1,{"c":null}],"a":2})",
      R"({"z":1,"a":{"y":[],"b":{}}})",
  };
  for (const char* text : cases) EXPECT_EQ(round_trip(text), text);
}

TEST(JsonParse, EscapesAreDecodedAndRewrittenByTheWriterRule) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("\u0041\/\u00e9")", "\"A/\xc3\xa9\""},
      {R"("\ud834\udd1e")", "\"\xf0\x9d\x84\x9e\""},
      {R"("\u001F\u007f")", "\"\\u001f\x7f\""},
      {" { \"a\" : [ 1 , 2 ] }\n", R"({"a":[1,2]})"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(round_trip(text), expected);
  auto v = json::parse(R"("\u00e9")");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->as_string(), "\xc3\xa9");
}

TEST(JsonParse, DuplicateMembersAreKeptInOrder) {
  auto v = json::parse(R"({"k":1,"x":true,"k":"two"})");
  ASSERT_TRUE(v.ok());
  const json::Object& members = v->as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "k");
  EXPECT_EQ(members[2].name, "k");
  EXPECT_EQ(members[2].value.as_string(), "two");
  // find gives the first of the two "k" members; the later one is reached through the member list.
  EXPECT_EQ(v->find("k")->number_text(), "1");
  EXPECT_EQ(v->find("missing"), nullptr);
}

TEST(JsonParse, DepthLimit) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(json::parse(nested(json::MAX_DEPTH)).ok());
  auto deep = json::parse(nested(json::MAX_DEPTH + 1));
  ASSERT_FALSE(deep.ok());
  // Columns count from 1, so column 129 is the bracket just after 128 accepted ones.
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1, column 129");
  // Arrays and objects share one limit: a single object inside MAX_DEPTH arrays is one level too
  // many.
  auto objects = json::parse(std::string(json::MAX_DEPTH, '[') + R"({"a":1})" +
                             std::string(json::MAX_DEPTH, ']'));
  EXPECT_FALSE(objects.ok());
  auto huge = json::parse(std::string(100000, '['));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "recursion limit exceeded at line 1, column 129");
}

TEST(JsonParse, MalformedInputIsRefusedWithAPosition) {
  // The explicit lengths keep the embedded NUL bytes, where a plain C string would end. The bytes
  // ed a0 80 encode a surrogate and f4 90 80 80 a code point above U+10FFFF, so neither is valid
  // UTF-8.
  const std::string cases[] = {
      "",
      " ",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "[1] x",
      "{} {}",
      "01",
      "+1",
      ".5",
      "1.",
      "NaN",
      "'a'",
      "\"abc",
      "\"a\tb\"",
      "\"\\x\"",
      "\"\\ud800\"",
      "\"\xff\"",
      "\"\xc3\x28\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      std::string("\"a\0b\"", 5),
      std::string("[1]\0", 4),
      "\xef\xbb\xbf{}",
      "// comment\n1",
  };
  for (const std::string& text : cases) {
    auto r = json::parse(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_NE(r.error().find("at line"), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
  }
  // This message carries no position, so it is compared apart from the table; 1e400 lies beyond
  // the largest double.
  EXPECT_EQ(json::parse("[1e400]").error(), "number overflow parsing '1e400'");
  EXPECT_EQ(json::parse("[1,]").error(),
            "parse error at line 1, column 4: syntax error while parsing value - unexpected "
            "']'; expected '[', '{', or a literal");
}

TEST(JsonParse, NeverCrashesOnArbitraryBytes) {
  std::uint32_t seed = 12345;
  const std::string alphabet = "[]{}\",:0123456789-+.eEtrufalsn \\u\x80\xc3\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t length = round % 64;
    for (std::size_t i = 0; i < length; ++i) {
      // The fixed seed gives the same texts in each run. The index uses the upper half of the
      // state, since the low bits of such a generator repeat quickly.
      seed = seed * 1664525u + 1013904223u;
      text += alphabet[(seed >> 16) % alphabet.size()];
    }
    auto r = json::parse(text);
    if (r.ok()) {
      EXPECT_TRUE(json::parse(json::to_compact(*r)).ok()) << text;
    }
  }
}
