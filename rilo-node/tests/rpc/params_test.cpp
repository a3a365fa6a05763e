/*
 * Checks how single parameters are read from JSON and how hex text is tidied before decoding. The
 * readers give no value for a member that is missing or of the wrong form, and do not tell these
 * cases apart.
 */
#include "rpc/params.hpp"

#include <gtest/gtest.h>

#include "parse_json.hpp"

namespace rilo::rpc {
namespace {

using testing::parse;

TEST(Params, TextParamIsPresentOnlyAsAStringMemberOfAnObject) {
  EXPECT_EQ(text_param(parse(R"({"address":" x"})"), "address"), " x");
  EXPECT_EQ(text_param(parse(R"({"address":""})"), "address"), "");
  for (auto absent : {R"({"address":5})", R"({"address":null})", R"({"address":["x"]})",
                      R"({"Address":"x"})", R"(["x"])", "null", R"("x")"}) {
    EXPECT_EQ(text_param(parse(absent), "address"), std::nullopt) << absent;
  }
}

TEST(Params, CountParamIsANonNegativeIntegerThatFitsIn64Bits) {
  EXPECT_EQ(count_param(parse(R"({"height":0})"), "height"), 0u);
  // This is 2^64 - 1, the largest value that fits; the list below holds the next integer, which is
  // refused.
  EXPECT_EQ(count_param(parse(R"({"height":18446744073709551615})"), "height"), UINT64_MAX);
  // -0, 1.0 and 1e2 stand for whole numbers too, but the written form decides, so they are
  // refused.
  for (auto absent : {R"({"height":-1})", R"({"height":-0})", R"({"height":1.5})",
                      R"({"height":1.0})", R"({"height":1e2})", R"({"height":"5"})",
                      R"({"height":18446744073709551616})", R"({"height":true})", "[5]"}) {
    EXPECT_EQ(count_param(parse(absent), "height"), std::nullopt) << absent;
  }
}

TEST(Params, MissingParamText) {
  EXPECT_EQ(missing_param("txHash"), "missing 'txHash'");
}

TEST(Params, HexNormalisationTrimsUnicodeWhiteSpaceThenOneLowerCase0x) {
  // White space goes first, then a single prefix: "0x0xab" keeps its second one and gives "0xab".
  // An upper-case "0X" stays.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  0xabCD\t\n", "abCD"},
      {"\u00a0\u3000ab\u2028", "ab"},
      {"0XAB", "0XAB"},
      {"0x", ""},
      {"0", "0"},
      {"0x0xab", "0xab"},
      {" \xe2\x80 ab", "\xe2\x80 ab"},  // a broken sequence is not white space
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalise_hex(in), out) << in;
}

}  // namespace
}  // namespace rilo::rpc
