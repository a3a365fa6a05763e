#include "rilo/crypto/bech32m.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rilo::crypto {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The valid strings of BIP-350: each decodes, and encoding what it holds writes it back (in
// lower case).
TEST(Bech32m, Bip350ValidStringsRoundTrip) {
  const std::string valid[] = {
      "A1LQFN3A",
      "a1lqfn3a",
      "an83characterlonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11sg7hg6",
      "abcdef1l7aum6echk45nj3s0wdvt2fg8x9yrzpqzd3ryx",
      "11llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllludsr8",
      "split1checkupstagehandshakeupstreamerranterredcaperredlc445v",
      "?1v759aa",
  };
  for (const std::string& text : valid) {
    SCOPED_TRACE(text);
    auto decoded = bech32m_decode(text);
    ASSERT_TRUE(decoded.ok());
    auto encoded = bech32m_encode(lower(decoded->hrp), decoded->values);
    ASSERT_TRUE(encoded.ok()) << encoded.error();
    EXPECT_EQ(*encoded, lower(text));
  }
}

// The invalid strings of BIP-350, plus Bech32 (BIP-173) strings, which must not pass as Bech32m.
TEST(Bech32m, InvalidStringsReportTheirFault) {
  struct Case {
    std::string text;
    Bech32mFault fault;
  };
  const Case cases[] = {
      {"\x20"
       "1xj0phk",
       Bech32mFault::Parse},  // hrp character out of range
      {"\x7f"
       "1g6xzxy",
       Bech32mFault::Parse},
      {"\x80"
       "1vctc34",
       Bech32mFault::Parse},
      {"an84characterslonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11d6pts"
       "4",
       Bech32mFault::Parse},                   // hrp of 84 characters
      {"qyrz8wqd2c9m", Bech32mFault::Parse},   // no separator
      {"1qyrz8wqd2c9m", Bech32mFault::Parse},  // empty hrp
      {"y1b0jsk6g", Bech32mFault::Parse},      // data character outside the alphabet
      {"lt1igcx5c0", Bech32mFault::Parse},
      {"in1muywd", Bech32mFault::Checksum},  // checksum too short
      {"mm1crxm3i", Bech32mFault::Parse},    // bad character in the checksum
      {"au1s5cgom", Bech32mFault::Parse},
      {"M1VUXWEZ", Bech32mFault::Checksum},  // checksum made over the upper-case hrp
      {"16plkw9", Bech32mFault::Parse},
      {"1p2gdwpf", Bech32mFault::Parse},
      {"A1LQFN3a", Bech32mFault::Parse},     // mixed case
      {"A12UEL5L", Bech32mFault::Checksum},  // Bech32 checksums
      {"a12uel5l", Bech32mFault::Checksum},
      {"abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw", Bech32mFault::Checksum},
      {"a1" + std::string(1021, 'q'), Bech32mFault::Checksum},  // 1024 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = bech32m_decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), c.fault);
  }
}

TEST(Bech32m, EncoderRefusesWhatCannotBeWritten) {
  const std::uint8_t ok_values[] = {0, 31};
  const std::uint8_t bad_values[] = {0, 32};
  EXPECT_TRUE(bech32m_encode("a", ok_values).ok());
  EXPECT_FALSE(bech32m_encode("a", bad_values).ok());
  EXPECT_FALSE(bech32m_encode("", ok_values).ok());
  EXPECT_FALSE(bech32m_encode("A", ok_values).ok());
  EXPECT_FALSE(bech32m_encode(std::string(84, 'a'), ok_values).ok());
  EXPECT_FALSE(bech32m_encode("a", std::vector<std::uint8_t>(1016, 0)).ok());  // 1024 characters
  EXPECT_TRUE(bech32m_encode("a", std::vector<std::uint8_t>(1015, 0)).ok());
}

TEST(Bech32m, FiveBitRegrouping) {
  const Bytes bytes = {0xff, 0x00, 0xa5};
  const std::vector<std::uint8_t> fives = to_five_bit(bytes);
  // 11111 11100 00000 01010 0101(0): the last value is filled up with zero bits.
  EXPECT_EQ(fives, (std::vector<std::uint8_t>{31, 28, 0, 10, 10}));
  EXPECT_EQ(from_five_bit(fives), bytes);
  std::vector<std::uint8_t> trailing = fives;
  trailing.back() |= 1;  // the dropped bit is not inspected
  EXPECT_EQ(from_five_bit(trailing), bytes);
}

}  // namespace
}  // namespace rilo::crypto
