// Signature verification with arbitrary keys, signatures and messages. The first input
// byte picks how the rest is used:
//   0  split as they come: a 2-byte key length, the key, a 2-byte signature length, the
//      signature, and the message (so every length is tried, not just the valid ones);
//   1  edits of a valid triple: (2-byte offset, xor byte) pairs applied to the key and
//      signature of a fixed signed message; the unchanged triple must verify and any
//      changed key must not (every key byte feeds the challenge);
//   2  the fixed key and signature against the input as the message.
// verify_signature must return a plain answer for every input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "rilo/crypto/keys.hpp"

namespace crypto = rilo::crypto;
using rilo::Bytes;
using rilo::ByteView;

namespace {

constexpr std::string_view SIGNED_MESSAGE = "rilo fuzz fixed message";

struct Fixed {
  Bytes public_key;
  Bytes signature;
};

const Fixed& fixed() {
  static const Fixed f = [] {
    std::array<std::uint8_t, 32> seed{};
    seed[0] = 7;
    auto keys = crypto::generate_keypair_from_seed(seed);
    FUZZ_CHECK(keys.ok());
    const ByteView message(reinterpret_cast<const std::uint8_t*>(SIGNED_MESSAGE.data()),
                           SIGNED_MESSAGE.size());
    auto signature = crypto::sign_message(message, keys->secret_key);
    FUZZ_CHECK(signature.ok());
    FUZZ_CHECK(crypto::verify_signature(message, *signature, keys->public_key));
    return Fixed{keys->public_key, *signature};
  }();
  return f;
}

ByteView signed_message() {
  return {reinterpret_cast<const std::uint8_t*>(SIGNED_MESSAGE.data()), SIGNED_MESSAGE.size()};
}

// Takes up to n bytes from the front of `in`.
ByteView take(ByteView& in, std::size_t n) {
  n = std::min(n, in.size());
  ByteView head = in.first(n);
  in = in.subspan(n);
  return head;
}

std::size_t take_u16(ByteView& in) {
  ByteView b = take(in, 2);
  std::size_t v = 0;
  for (std::uint8_t x : b) v = (v << 8) | x;
  return v;
}

void split_as_they_come(ByteView in) {
  const std::size_t key_len = take_u16(in);
  ByteView key = take(in, key_len);
  const std::size_t sig_len = take_u16(in);
  ByteView sig = take(in, sig_len);
  const bool ok = crypto::verify_signature(in, sig, key);
  if (key.size() != 1952 || sig.size() != 3309) FUZZ_CHECK(!ok);
}

void edit_valid_triple(ByteView in) {
  Bytes key = fixed().public_key;
  Bytes sig = fixed().signature;
  while (in.size() >= 3) {
    const std::size_t offset = take_u16(in) % (key.size() + sig.size());
    const std::uint8_t mask = take(in, 1)[0];
    std::uint8_t& byte = offset < key.size() ? key[offset] : sig[offset - key.size()];
    byte ^= mask;
  }
  const bool ok = crypto::verify_signature(signed_message(), sig, key);
  // Every byte of the public key is hashed into the challenge, so any change to the key
  // must fail; an unchanged triple must verify.
  if (key == fixed().public_key && sig == fixed().signature) FUZZ_CHECK(ok);
  if (key != fixed().public_key) FUZZ_CHECK(!ok);
}

void other_message(ByteView in) {
  const bool ok = crypto::verify_signature(in, fixed().signature, fixed().public_key);
  const bool same =
      std::equal(in.begin(), in.end(), signed_message().begin(), signed_message().end());
  FUZZ_CHECK(ok == same);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)fixed();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ByteView in(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      split_as_they_come(in);
      break;
    case 1:
      edit_valid_triple(in);
      break;
    default:
      other_message(in);
      break;
  }
  return 0;
}
