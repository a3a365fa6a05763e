/*
 * Turns a wallet's secrets into line-based text and back. encode_secrets writes the header, the
 * seed and then the channels into one buffer reserved up front. decode_secrets walks that text
 * line by line through views, splits a line into words and hands the fields to the reading
 * helpers. The first bad field or line ends the decoding with an error that begins with the
 * DAMAGED text, and the caller then gets no partly filled result.
 */
#include "store/wallet_secrets.hpp"

#include <limits>
#include <string_view>
#include <type_traits>

#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wallet {
namespace {

constexpr std::string_view HEADER = "rilo-wallet-secrets 1";
constexpr std::string_view DAMAGED = "wallet contents are damaged: ";

// The words are views into line, so no secret is copied here and they stay valid only while the
// caller's text lives. A run of spaces counts as one separator, and leading or trailing spaces
// give no empty word.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

Result<Secret32, std::string> read_secret(std::string_view hex) {
  auto decoded = wire::decode_hex32(hex);
  // The length is tested on the text itself, so nothing but exactly 64 characters gets through,
  // which is what append_secret_hex writes.
  if (!decoded || hex.size() != 64) return make_err(std::string(DAMAGED) + "bad secret");
  Secret32 secret(*decoded);
  // secret now holds the bytes, so the plain decoded array is cleared before it goes out of scope.
  wipe(decoded->data(), decoded->size());
  return secret;
}

template <typename T>
Result<T, std::string> read_number(std::string_view text, std::string_view what) {
  if constexpr (std::is_same_v<T, u128>) {
    auto v = wire::parse_u128_decimal(text);
    if (!v) return make_err(std::string(DAMAGED) + "bad " + std::string(what));
    return *v;
  } else {
    auto v = wire::parse_u64_decimal(text);
    // Tested before the cast, which would drop the high bits: 4294967296 for a 32-bit field is
    // refused here instead of becoming 0.
    if (!v || *v > std::numeric_limits<T>::max()) {
      return make_err(std::string(DAMAGED) + "bad " + std::string(what));
    }
    return static_cast<T>(*v);
  }
}

Result<ChannelSecretRecord, std::string> read_channel(const std::vector<std::string_view>& w) {
  // The keyword and eight fields make nine words; without this test the indexing below could run
  // past the end.
  if (w.size() != 9 || w[1].size() != 64) {
    return make_err(std::string(DAMAGED) + "bad channel line");
  }
  ChannelSecretRecord record;
  record.channel_id = std::string(w[1]);
  auto secret = read_secret(w[2]);
  if (!secret) return make_err(std::move(secret).error());
  record.secret = *secret;
  record.recipient = std::string(w[3]);
  auto max_steps = read_number<std::uint32_t>(w[4], "max steps");
  auto unit_price = read_number<u128>(w[5], "unit price");
  auto deposit = read_number<u128>(w[6], "deposit");
  auto expires_at = read_number<std::uint64_t>(w[7], "expiry");
  auto paid = read_number<std::uint32_t>(w[8], "paid steps");
  // The results are examined in the order of the line, so with several bad numbers the leftmost
  // one is reported.
  if (!max_steps) return make_err(std::move(max_steps).error());
  if (!unit_price) return make_err(std::move(unit_price).error());
  if (!deposit) return make_err(std::move(deposit).error());
  if (!expires_at) return make_err(std::move(expires_at).error());
  if (!paid) return make_err(std::move(paid).error());
  record.max_steps = *max_steps;
  record.unit_price_pulse = *unit_price;
  record.deposit_pulse = *deposit;
  record.expires_at = *expires_at;
  record.paid_steps = *paid;
  return record;
}

}  // namespace

// Gives a pointer into channels, or null when no id matches character for character. Adding or
// removing channels can invalidate the pointer.
ChannelSecretRecord* WalletSecrets::find_channel(const std::string& channel_id) {
  for (auto& c : channels) {
    if (c.channel_id == channel_id) return &c;
  }
  return nullptr;
}

void append_secret_hex(std::string& out, const Secret32& secret) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  for (std::uint8_t b : secret.bytes) {
    // High half first: byte 0xa5 becomes "a5".
    out.push_back(DIGITS[b >> 4]);
    out.push_back(DIGITS[b & 15]);
  }
}

SecretText encode_secrets(const WalletSecrets& secrets) {
  SecretText text;
  std::string& out = text.str();
  // Apart from the recipient, a channel line with a 64-digit id takes at most 262 characters,
  // which leaves 58 of the 320 for the recipient. Header and seed line take 92 of the 128.
  out.reserve(128 + secrets.channels.size() * 320);  // no reallocation: no stray copies
  out.append(HEADER).append("\nseed ");
  append_secret_hex(out, secrets.seed);
  out.push_back('\n');
  for (const auto& c : secrets.channels) {
    // The fields go out in the order in which read_channel indexes them, w[1] to w[8], so both
    // must change together.
    out.append("channel ").append(c.channel_id).push_back(' ');
    append_secret_hex(out, c.secret);
    out.append(" ").append(c.recipient);
    out.append(" ").append(std::to_string(c.max_steps));
    out.append(" ").append(wire::format_u128(c.unit_price_pulse));
    out.append(" ").append(wire::format_u128(c.deposit_pulse));
    out.append(" ").append(std::to_string(c.expires_at));
    out.append(" ").append(std::to_string(c.paid_steps));
    out.push_back('\n');
  }
  return text;
}

Result<WalletSecrets, std::string> decode_secrets(const SecretText& text) {
  std::string_view rest = text.str();
  WalletSecrets secrets;
  bool seen_header = false;
  bool seen_seed = false;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // A last line without a newline is still read: end is then npos, line is all that remained,
    // and rest becomes empty to stop the loop.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.empty()) continue;
    if (!seen_header) {
      if (line != HEADER) return make_err(std::string(DAMAGED) + "unknown layout");
      seen_header = true;
      continue;
    }
    const auto words = split_words(line);
    // A second seed line fails on seen_seed and falls to the last branch, so it cannot replace the
    // first. Channel lines may come before the seed.
    if (words.size() == 2 && words[0] == "seed" && !seen_seed) {
      auto seed = read_secret(words[1]);
      if (!seed) return make_err(std::move(seed).error());
      secrets.seed = *seed;
      seen_seed = true;
    } else if (!words.empty() && words[0] == "channel") {
      auto channel = read_channel(words);
      if (!channel) return make_err(std::move(channel).error());
      secrets.channels.push_back(std::move(*channel));
    } else {
      return make_err(std::string(DAMAGED) + "unexpected line");
    }
  }
  if (!seen_seed) return make_err(std::string(DAMAGED) + "no seed");
  return secrets;
}

}  // namespace rilo::wallet
