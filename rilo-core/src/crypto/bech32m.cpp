/*
 * Encodes and decodes Bech32m text: a prefix, the separator '1', then five-bit values written as
 * one character each, the last six being a checksum. Both directions run the prefix and values
 * through Polymod; the encoder picks the checksum that brings the final state to BECH32M_CONSTANT,
 * and the decoder tests for that state. to_five_bit and from_five_bit regroup bytes for the data
 * part.
 */
#include "rilo/crypto/bech32m.hpp"

#include <array>

namespace rilo::crypto {
namespace {

constexpr std::string_view ALPHABET = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::uint32_t BECH32M_CONSTANT = 0x2bc830a3;
constexpr std::size_t CHECKSUM_LENGTH = 6;
constexpr std::size_t MAX_HRP_LENGTH = 83;
constexpr std::size_t MAX_LENGTH = 1023;

// Alphabet position of a character of either case, or -1.
constexpr std::array<std::int8_t, 128> make_reverse_alphabet() {
  std::array<std::int8_t, 128> rev{};
  rev.fill(-1);
  for (std::size_t i = 0; i < ALPHABET.size(); ++i) {
    const char c = ALPHABET[i];
    rev[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(i);
    // Both cases map to the same value, so 'Q' and 'q' give 0; mixed case is refused by the
    // decoder, not by this table.
    if (c >= 'a' && c <= 'z')
      rev[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<std::int8_t>(i);
  }
  return rev;
}
constexpr auto REVERSE_ALPHABET = make_reverse_alphabet();

// Running checksum held as a 30-bit remainder. The order of feeds matters: the prefix first, then
// the values.
class Polymod {
 public:
  void feed(std::uint8_t value) {
    constexpr std::uint32_t GENERATORS[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                             0x2a1462b3};
    // The five bits about to leave the 30-bit state choose which generators are folded back in.
    const std::uint32_t top = chk_ >> 25;
    chk_ = ((chk_ & 0x1ffffff) << 5) ^ value;
    for (int i = 0; i < 5; ++i) {
      if ((top >> i) & 1) chk_ ^= GENERATORS[i];
    }
  }
  // The hrp's high bits, a zero, then its low bits (hrp in lower case).
  void feed_hrp(std::string_view hrp) {
    for (char c : hrp) feed(static_cast<std::uint8_t>(lower(c)) >> 5);
    feed(0);
    for (char c : hrp) feed(static_cast<std::uint8_t>(lower(c)) & 31);
  }
  std::uint32_t value() const { return chk_; }
  static char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }

 private:
  std::uint32_t chk_ = 1;
};

bool printable_ascii(char c) {
  return c >= 33 && c <= 126;
}
bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

Result<std::string, std::string> bech32m_encode(std::string_view hrp,
                                                std::span<const std::uint8_t> values) {
  if (hrp.empty() || hrp.size() > MAX_HRP_LENGTH)
    return make_err(std::string("invalid hrp length"));
  for (char c : hrp) {
    if (!printable_ascii(c) || is_upper(c)) return make_err(std::string("invalid hrp character"));
  }
  if (hrp.size() + 1 + values.size() + CHECKSUM_LENGTH > MAX_LENGTH) {
    return make_err(std::string("encoded string too long"));
  }
  Polymod poly;
  poly.feed_hrp(hrp);
  std::string out(hrp);
  out += '1';
  for (std::uint8_t v : values) {
    // Must come before the lookup: ALPHABET has 32 characters, so a larger value would index past
    // its end.
    if (v >= 32) return make_err(std::string("data value out of range"));
    poly.feed(v);
    out += ALPHABET[v];
  }
  // Six zeros hold the place of the checksum, so that the real digits later bring the state to the
  // constant.
  for (std::size_t i = 0; i < CHECKSUM_LENGTH; ++i) poly.feed(0);
  const std::uint32_t checksum = poly.value() ^ BECH32M_CONSTANT;
  for (std::size_t i = 0; i < CHECKSUM_LENGTH; ++i) {
    // Highest five bits first: the shifts run 25, 20, 15, 10, 5, 0.
    out += ALPHABET[(checksum >> (5 * (CHECKSUM_LENGTH - 1 - i))) & 31];
  }
  return out;
}

Result<Bech32mData, Bech32mFault> bech32m_decode(std::string_view text) {
  // The last '1' is the separator, since the data alphabet has no '1' while the prefix may contain
  // one.
  const std::size_t sep = text.rfind('1');
  if (sep == std::string_view::npos) return make_err(Bech32mFault::Parse);
  const std::string_view hrp = text.substr(0, sep);
  const std::string_view data = text.substr(sep + 1);

  std::vector<std::uint8_t> values;
  values.reserve(data.size());
  for (char c : data) {
    const auto uc = static_cast<unsigned char>(c);
    // The table covers ASCII only, so bytes from 128 up are turned away before indexing.
    const int v = uc < 128 ? REVERSE_ALPHABET[uc] : -1;
    if (v < 0) return make_err(Bech32mFault::Parse);
    values.push_back(static_cast<std::uint8_t>(v));
  }
  bool upper = false;
  bool lower = false;
  for (char c : text) {
    upper = upper || is_upper(c);
    lower = lower || is_lower(c);
  }
  if (upper && lower) return make_err(Bech32mFault::Parse);
  if (hrp.empty() || hrp.size() > MAX_HRP_LENGTH) return make_err(Bech32mFault::Parse);
  for (char c : hrp) {
    if (!printable_ascii(c)) return make_err(Bech32mFault::Parse);
  }

  // Text that is too long, or too short to hold a checksum, is reported as Checksum rather than
  // Parse.
  if (text.size() > MAX_LENGTH || values.size() < CHECKSUM_LENGTH) {
    return make_err(Bech32mFault::Checksum);
  }
  Polymod poly;
  poly.feed_hrp(hrp);
  for (std::uint8_t v : values) poly.feed(v);
  if (poly.value() != BECH32M_CONSTANT) return make_err(Bech32mFault::Checksum);

  values.resize(values.size() - CHECKSUM_LENGTH);
  // The prefix is returned in the case it had in the text.
  return Bech32mData{std::string(hrp), std::move(values)};
}

std::vector<std::uint8_t> to_five_bit(ByteView bytes) {
  std::vector<std::uint8_t> out;
  out.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 31));
    }
  }
  // Leftover bits are padded with zeros on the right: the byte 0xff gives 31, then 111 becomes
  // 11100, which is 28.
  if (bits > 0) out.push_back(static_cast<std::uint8_t>((acc << (5 - bits)) & 31));
  return out;
}

Bytes from_five_bit(std::span<const std::uint8_t> values) {
  Bytes out;
  out.reserve(values.size() * 5 / 8);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::uint8_t v : values) {
    // At most 7 bits are pending here, so 12 bits hold them and the next 5.
    acc = ((acc << 5) | (v & 31)) & 0xfff;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace rilo::crypto
