// Line protocol over stdin/stdout for the hashing oracle (hex fields, "-" for empty bytes;
// SIZES is a comma-separated list of byte counts):
//   sha3 MSG | keccak MSG            -> digest
//   sha3s MSG PIECE                  -> digest of the streaming hasher fed PIECE bytes at a time
//   shake128 MSG SIZES | shake256 MSG SIZES
//                                    -> the concatenated output of one XOF squeezed SIZES
//   shake128x4 MSG0,MSG1,MSG2,MSG3 SIZES (and shake256x4)
//                                    -> the four streams, comma-separated
//   address HASH                     -> hash32_to_address
//   unaddress TEXT                   -> the 32 bytes, or "error <display text>"
//   bech32m HRP BYTES                -> bech32m_encode of the bytes as 5-bit groups
//   rng SEED SIZES                   -> the concatenated fill_bytes outputs of one generator
//   block KEY COUNTER STREAM ROUNDS  -> the ChaCha block (64-bit counter and stream, decimal)
// Anything else answers "error <text>".
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "probe_support.hpp"
#include "rilo/crypto/address.hpp"
#include "rilo/crypto/bech32m.hpp"
#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keccak_x4.hpp"
#include "rilo/crypto/seeded_rng.hpp"
#include "rilo/wire/hex.hpp"

using namespace rilo;
using namespace rilo::crypto;
using rilo::probe::field;
using rilo::probe::fixed;
using rilo::probe::hex;

namespace {

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

std::vector<std::size_t> sizes(const std::string& text) {
  std::vector<std::size_t> out;
  for (const std::string& s : split(text)) out.push_back(std::stoul(s));
  return out;
}

template <typename Xof>
std::string squeeze_pieces(const Bytes& msg, const std::vector<std::size_t>& pieces) {
  Xof xof;
  xof.absorb(msg);
  Bytes out;
  for (std::size_t n : pieces) {
    Bytes part(n);
    xof.squeeze(part);
    out.insert(out.end(), part.begin(), part.end());
  }
  return hex(out);
}

template <typename X4>
std::string squeeze_x4(const std::string& msgs, const std::vector<std::size_t>& pieces) {
  const std::vector<std::string> parts = split(msgs);
  if (parts.size() != 4) return "error four inputs expected";
  std::array<Bytes, 4> texts;
  std::array<ByteView, 4> views;
  for (int j = 0; j < 4; ++j) {
    texts[j] = field(parts[j]);
    views[j] = texts[j];
  }
  X4 xof(views);
  std::array<Bytes, 4> out;
  for (std::size_t n : pieces) {
    std::array<Bytes, 4> part;
    std::array<std::span<std::uint8_t>, 4> spans;
    for (int j = 0; j < 4; ++j) {
      part[j].resize(n);
      spans[j] = part[j];
    }
    xof.squeeze(spans);
    for (int j = 0; j < 4; ++j) out[j].insert(out[j].end(), part[j].begin(), part[j].end());
  }
  return hex(out[0]) + "," + hex(out[1]) + "," + hex(out[2]) + "," + hex(out[3]);
}

std::string chacha(const std::string& key, std::uint64_t counter, std::uint64_t stream,
                   int rounds) {
  const auto k = fixed<std::array<std::uint8_t, 32>>(key);
  std::uint32_t in[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) {
    in[4 + i] = static_cast<std::uint32_t>(k[4 * i]) |
                static_cast<std::uint32_t>(k[4 * i + 1]) << 8 |
                static_cast<std::uint32_t>(k[4 * i + 2]) << 16 |
                static_cast<std::uint32_t>(k[4 * i + 3]) << 24;
  }
  in[12] = static_cast<std::uint32_t>(counter);
  in[13] = static_cast<std::uint32_t>(counter >> 32);
  in[14] = static_cast<std::uint32_t>(stream);
  in[15] = static_cast<std::uint32_t>(stream >> 32);
  std::uint32_t out[16];
  chacha_block(in, out, rounds);
  Bytes bytes;
  for (std::uint32_t w : out) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
  }
  return hex(bytes);
}

std::string answer(const std::string& line) {
  std::istringstream in(line);
  std::string op, a, b, c, d;
  in >> op >> a >> b >> c >> d;
  if (op == "sha3") return hex(sha3_256(field(a)));
  if (op == "keccak") return hex(keccak_256(field(a)));
  if (op == "sha3s") {
    const Bytes msg = field(a);
    const std::size_t piece = std::max<std::size_t>(1, std::stoul(b));
    Sha3_256 hasher;
    for (std::size_t at = 0; at < msg.size(); at += piece) {
      hasher.update(ByteView(msg).subspan(at, std::min(piece, msg.size() - at)));
    }
    return hex(hasher.finish());
  }
  if (op == "shake128") return squeeze_pieces<Shake128>(field(a), sizes(b));
  if (op == "shake256") return squeeze_pieces<Shake256>(field(a), sizes(b));
  if (op == "shake128x4") return squeeze_x4<Shake128x4>(a, sizes(b));
  if (op == "shake256x4") return squeeze_x4<Shake256x4>(a, sizes(b));
  if (op == "address") {
    const auto address = hash32_to_address(fixed<Hash32>(a));
    return address.ok() ? *address : "error " + address.error().display();
  }
  if (op == "unaddress") {
    const auto hash = address_to_hash32(a);
    return hash.ok() ? hex(*hash) : "error " + hash.error().display();
  }
  if (op == "bech32m") {
    const auto text = bech32m_encode(a, to_five_bit(field(b)));
    return text.ok() ? *text : "error " + text.error();
  }
  if (op == "rng") {
    SeededCryptoRng rng(fixed<std::array<std::uint8_t, 32>>(a));
    Bytes out;
    for (std::size_t n : sizes(b)) {
      Bytes part(n);
      rng.fill_bytes(part);
      out.insert(out.end(), part.begin(), part.end());
    }
    return hex(out);
  }
  if (op == "block") return chacha(a, std::stoull(b), std::stoull(c), std::stoi(d));
  return "error unknown request";
}

}  // namespace

int main() {
  return rilo::probe::serve(answer);
}
