/*
 * Checks the hex writer and two readers: one that must yield exactly 32 bytes and one that takes
 * other lengths too. Accepted texts are compared with known bytes, refused ones with the exact
 * message. Both readers drop one leading "0x" and count positions after it.
 */
#include "rilo/wire/hex.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rilo::wire {
namespace {

const std::string DIGITS64 = "00112233445566778899aabbccddeeff0123456789abcdefABCDEF0123456789";

Hash32 expected_hash() {
  Hash32 h;
  // Same digits as DIGITS64 in lower case, converted pair by pair with std::stoi, so the expected
  // value does not depend on decode_hex32; for i = 1 the pair "11" gives 17.
  const std::string lower = "00112233445566778899aabbccddeeff0123456789abcdefabcdef0123456789";
  for (std::size_t i = 0; i < 32; ++i)
    h[i] = static_cast<std::uint8_t>(std::stoi(lower.substr(2 * i, 2), nullptr, 16));
  return h;
}

TEST(Hex, WritesLowercasePairs) {
  const Bytes bytes = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ(to_hex(bytes), "000fa0ff5c");
  EXPECT_EQ(to_hex({}), "");
}

TEST(Hex, DecodeHex32AcceptsPrefixAndEitherCase) {
  for (const std::string& text : {DIGITS64, "0x" + DIGITS64}) {
    SCOPED_TRACE(text);
    auto decoded = decode_hex32(text);
    ASSERT_TRUE(decoded.ok()) << decoded.error().display();
    EXPECT_EQ(*decoded, expected_hash());
  }
}

TEST(Hex, DecodeHex32ReportsTheFirstFault) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Odd length is reported first, then a bad character, then the byte count. With "0x", 63 digits
  // and "g", the position is 63, not 65, because the prefix is gone. A capital "0X" is no prefix,
  // so its X is a bad digit. The byte 0xc3 is shown as code point U+00C3, hence the two bytes c3
  // 83 in the message.
  const Case cases[] = {
      {"0X" + DIGITS64, "Invalid character 'X' at position 1"},
      {DIGITS64.substr(1), "Odd number of digits"},
      {"0x" + DIGITS64.substr(1) + "g", "Invalid character 'g' at position 63"},
      {"g" + DIGITS64.substr(2), "Odd number of digits"},  // odd wins over a bad character
      {DIGITS64.substr(2), "expected 32 bytes, got 31"},
      {DIGITS64 + "00", "expected 32 bytes, got 33"},
      {"", "expected 32 bytes, got 0"},
      {"0x", "expected 32 bytes, got 0"},
      {"0x0x" + DIGITS64.substr(4), "Invalid character 'x' at position 1"},
      {"zz" + DIGITS64.substr(2), "Invalid character 'z' at position 0"},
      {DIGITS64.substr(2) + " 1", "Invalid character ' ' at position 62"},
      {DIGITS64.substr(2) + "\n1", "Invalid character '\\n' at position 62"},
      {DIGITS64.substr(2) + "\xc3\xa9", "Invalid character '\xc3\x83' at position 62"},
      {DIGITS64.substr(2) + "\x01"
                            "1",
       "Invalid character '\\u{1}' at position 62"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = decode_hex32(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), WireError::invalid_hex(c.message));
  }
  EXPECT_EQ(decode_hex32("abc").error().display(), "invalid hex field: Odd number of digits");
}

TEST(Hex, GeneralReaderRoundTripsAnyLength) {
  const Bytes bytes = {0xde, 0xad, 0xbe, 0xef, 0x01};
  EXPECT_EQ(decode_hex(to_hex(bytes)).value(), bytes);
  EXPECT_EQ(decode_hex("0xDeAdBeEf01").value(), bytes);
  EXPECT_TRUE(decode_hex("").value().empty());
  EXPECT_EQ(decode_hex("0x0").error(), "Odd number of digits");
  EXPECT_EQ(decode_hex("0xfg").error(), "Invalid character 'g' at position 1");
}

}  // namespace
}  // namespace rilo::wire
