/*
 * Tests the conversion between 32-byte hashes and rilo1 addresses in both directions, and the
 * derivation of addresses from public keys. Small helpers produce valid texts and collect error
 * messages, so the tests compare whole messages and thereby also fix which fault is reported
 * first.
 */
#include "rilo/crypto/address.hpp"

#include <gtest/gtest.h>

#include <string>

#include "rilo/crypto/bech32m.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {
namespace {

// The Bech32 data characters in the order of their values, 0 to 31, so 'q' stands for zero.
constexpr char ALPHABET[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

Hash32 sample_hash() {
  return sha3_256(Bytes{1, 2, 3});
}

std::string address_of(const Hash32& h) {
  return hash32_to_address(h).value();
}

// A valid Bech32m string with the given hrp over `count` zero data values.
std::string bech32m_of(std::string_view hrp, std::size_t count) {
  return bech32m_encode(hrp, std::vector<std::uint8_t>(count, 0)).value();
}

// A text that is wrongly accepted is recorded as a failure and gives an empty string, so the
// caller's comparison with the expected message fails too.
std::string fault_of(std::string_view text) {
  auto decoded = address_to_hash32(text);
  EXPECT_FALSE(decoded.ok()) << text;
  return decoded.ok() ? "" : decoded.error().display();
}

TEST(Address, ZeroHashEncodesAsQs) {
  const std::string address = address_of(Hash32{});
  // A hash has 256 bits, which take 52 characters of five bits. With "rilo1" in front and six
  // checksum characters behind, that makes 5 + 52 + 6 = 63; the first 57 are everything before the
  // checksum.
  EXPECT_EQ(address.size(), 63u);
  EXPECT_EQ(address.substr(0, 57), "rilo1" + std::string(52, 'q'));
  EXPECT_EQ(address_to_hash32(address).value(), Hash32{});
}

TEST(Address, RoundTripsManyValues) {
  Hash32 h{};
  for (int i = 0; i < 200; ++i) {
    // Each hash is the input of the next, which gives varied values that are the same on every
    // run.
    h = sha3_256(h);
    const std::string address = address_of(h);
    ASSERT_EQ(address.size(), 63u);
    ASSERT_EQ(address.substr(0, 5), "rilo1");
    ASSERT_EQ(address_to_hash32(address).value(), h);
  }
}

TEST(Address, FaultsInTheirOrder) {
  const std::string address = address_of(sample_hash());
  std::string upper = address;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string mixed = address;
  mixed[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[10])));
  // The character at position 10 may be a digit, which toupper leaves alone; the first letter is
  // then raised instead, so the text is mixed case either way.
  if (mixed == address) mixed[0] = 'R';

  const std::string prefix = "invalid rilo1 Bech32m address: ";
  struct Case {
    std::string text;
    std::string message;
  };
  // Parsing comes first, then the checksum, then the hrp and the byte count. An address all in
  // upper case is valid Bech32m and so gets as far as the hrp check, while the 'b' is outside the
  // alphabet and stops at parsing. For the counts, 51 values hold 255 bits or 31 whole bytes, and
  // 53 hold 265 bits or 33 bytes.
  const Case cases[] = {
      {upper, "expected 'rilo' hrp, got 'RILO'"},
      {mixed, "parse failed"},
      {"", "parse failed"},
      {"rilo", "parse failed"},
      {address.substr(0, 62) + "b", "parse failed"},
      {address.substr(0, 62), "invalid checksum"},
      {"rilo1qqqqq", "invalid checksum"},
      {bech32m_of("rilx", 52), "expected 'rilo' hrp, got 'rilx'"},
      {bech32m_of("bc", 52), "expected 'rilo' hrp, got 'bc'"},
      {bech32m_of("rilo", 51), "expected 32 bytes, got 31"},
      {bech32m_of("rilo", 53), "expected 32 bytes, got 33"},
      {bech32m_of("rilo", 0), "expected 32 bytes, got 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fault_of(c.text), prefix + c.message);
  }
}

TEST(Address, EveryOneCharacterChangeBreaksTheChecksum) {
  const std::string address = address_of(sample_hash());
  // Starts at 5 to leave "rilo1" intact. The remaining 58 positions with 31 other characters each
  // give 1798 changed texts, and since the alphabet has no '1', the separator stays where it is.
  for (std::size_t pos = 5; pos < address.size(); ++pos) {
    for (const char* c = ALPHABET; *c != '\0'; ++c) {
      if (*c == address[pos]) continue;
      std::string changed = address;
      changed[pos] = *c;
      ASSERT_EQ(fault_of(changed), "invalid rilo1 Bech32m address: invalid checksum") << changed;
    }
  }
}

// The last data character carries four bits past the 32 bytes: they are ignored when reading
// and always written as zero.
TEST(Address, TrailingBitsAreIgnored) {
  const Hash32 h = sample_hash();
  std::vector<std::uint8_t> values = to_five_bit(h);
  ASSERT_EQ(values.size(), 52u);
  // The first 51 values take 255 bits, so the last one carries a single bit of the hash, at its
  // top, above four bits of padding.
  EXPECT_EQ(values.back() & 0x0f, 0);
  for (std::uint8_t low = 1; low < 16; ++low) {
    std::vector<std::uint8_t> changed = values;
    changed.back() = static_cast<std::uint8_t>(changed.back() | low);
    // The checksum is made anew over the changed values, so the text is valid and differs from the
    // usual address only in its padding and checksum.
    const std::string text = bech32m_encode("rilo", changed).value();
    ASSERT_NE(text, address_of(h));
    EXPECT_EQ(address_to_hash32(text).value(), h);
  }
}

TEST(Address, DerivedFromAnyPublicKeyOfTheRightLength) {
  // The filler bytes are accepted as a key because they have the right length; the address is that
  // of their SHA3-256 hash. The sizes below are empty and one byte to either side of 1952.
  const Bytes key(1952, 0x5a);
  EXPECT_EQ(derive_address_from_pubkey(key).value(), address_of(sha3_256(key)));
  for (std::size_t size : {0u, 1951u, 1953u}) {
    auto derived = derive_address_from_pubkey(Bytes(size, 0x5a));
    ASSERT_FALSE(derived.ok());
    EXPECT_EQ(derived.error().display(), "invalid public key length or encoding");
  }
}

}  // namespace
}  // namespace rilo::crypto
