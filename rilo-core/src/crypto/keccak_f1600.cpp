// The scalar Keccak-f[1600] permutation: alone, fused with absorbing whole blocks, and fused
// with absorbing, padding and squeezing a whole text (the one-shot functions). The lanes
// are worked on in locals (so the compiler may keep them in registers) and rounds ping-pong between
// a and e, so no lane is copied between rounds. A second copy is compiled for processors with
// BMI1/BMI2 (and-not and non-destructive rotates save many register moves) and chosen once at
// start-up.
#include <cstring>

#include "keccak_absorb.hpp"
#include "keccak_round.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {
namespace {

inline std::uint64_t load_lane(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);  // little-endian host (checked where the sponge is built)
  return w;
}

// The 24 rounds on a, four per iteration.
[[gnu::always_inline]] inline void permute_lanes(std::uint64_t (&a)[25]) {
  std::uint64_t e[25];
  std::uint64_t c[5];
  detail::keccak_column_parities(a, c);
  detail::keccak_rounds_carrying_parities<4>(a, e, c, 24);
}

// The 24 rounds on a when only the first `keep` lanes of the result are wanted (a digest): the
// last round is peeled into a local whose other lanes nobody reads, so the compiler drops their
// work (for a 32-byte digest, most of a round). The first `keep` lanes go to out. Two rounds
// per iteration here: with the four-round loop and three rounds peeled, the peeled straight
// code measured slower than the round it saves.
[[gnu::always_inline]] inline void permute_lanes_keeping(std::uint64_t (&a)[25], std::uint64_t* out,
                                                         std::size_t keep) {
  std::uint64_t e[25];
  std::uint64_t c[5];
  detail::keccak_column_parities(a, c);
  detail::keccak_rounds_carrying_parities<2>(a, e, c, 22);
  detail::keccak_round_carrying_parities(a, e, detail::KECCAK_ROUND_CONSTANTS[22], c);
  std::uint64_t last[25];
  detail::keccak_round_carrying_parities(e, last, detail::KECCAK_ROUND_CONSTANTS[23], c);
  std::memcpy(out, last, 8 * keep);
}

// XOR one block of `rate` bytes (17 or 21 lanes) into a.
[[gnu::always_inline]] inline void xor_block(std::uint64_t (&a)[25], const std::uint8_t* p,
                                             std::size_t rate) {
  if (rate == 168) {
    a[17] ^= load_lane(p + 8 * 17);
    a[18] ^= load_lane(p + 8 * 18);
    a[19] ^= load_lane(p + 8 * 19);
    a[20] ^= load_lane(p + 8 * 20);
  }
#pragma GCC unroll 17
  for (int i = 0; i < 17; ++i) a[i] ^= load_lane(p + 8 * i);
}

// With data == nullptr: one permutation. Otherwise, per block: XOR it in, then permute.
[[gnu::always_inline]] inline void permute_blocks(std::uint64_t* state, const std::uint8_t* data,
                                                  std::size_t blocks, std::size_t rate) {
  std::uint64_t a[25];
  std::memcpy(a, state, sizeof a);
  for (std::size_t block = 0; block < blocks; ++block) {
    if (data != nullptr) xor_block(a, data + block * rate, rate);
    permute_lanes(a);
  }
  std::memcpy(state, a, sizeof a);
}

// a = the cleared state with the n bytes at data absorbed and padded with domain, all but the
// last permutation done (one per whole block): the caller finishes with the permutation it
// needs. The lanes start cleared in locals and the remainder is assembled in a register, so no
// state is cleared in memory, no byte is stored and read back at another width, and nothing is
// copied in.
[[gnu::always_inline]] inline void absorb_padded(std::uint64_t (&a)[25], const std::uint8_t* data,
                                                 std::size_t n, std::size_t rate,
                                                 std::uint8_t domain) {
  for (; n >= rate; data += rate, n -= rate) {
    xor_block(a, data, rate);
    permute_lanes(a);
  }
  const std::size_t whole = n / 8;
  for (std::size_t i = 0; i < whole; ++i) a[i] ^= load_lane(data + 8 * i);
  std::uint64_t tail = std::uint64_t{domain} << (8 * (n % 8));
  for (std::size_t k = 0; k < n % 8; ++k) tail |= std::uint64_t{data[8 * whole + k]} << (8 * k);
  a[whole] ^= tail;
  a[rate / 8 - 1] ^= std::uint64_t{0x80} << 56;
}

// The first four lanes (a 256-bit digest, rate 136) of the sponge of one text.
[[gnu::always_inline]] inline void digest_message(std::uint64_t* out, const std::uint8_t* data,
                                                  std::size_t n, std::uint8_t domain) {
  std::uint64_t a[25] = {};
  absorb_padded(a, data, n, 136, domain);
  permute_lanes_keeping(a, out, 4);
}

// The first four lanes of the permutation of a padded state (a 256-bit digest).
[[gnu::always_inline]] inline void digest_state(const std::uint64_t* state, std::uint64_t* out) {
  std::uint64_t a[25];
  std::memcpy(a, state, sizeof a);
  permute_lanes_keeping(a, out, 4);
}

// The first out_len bytes of output of the sponge of one text, written straight from the lanes
// block after block.
[[gnu::always_inline]] inline void squeeze_message(std::uint8_t* out, std::size_t out_len,
                                                   const std::uint8_t* data, std::size_t n,
                                                   std::size_t rate, std::uint8_t domain) {
  std::uint64_t a[25] = {};
  absorb_padded(a, data, n, rate, domain);
  for (;;) {
    permute_lanes(a);
    const std::size_t take = out_len < rate ? out_len : rate;
    std::memcpy(out, a, take);
    out += take;
    out_len -= take;
    if (out_len == 0) break;
  }
}

void permute_generic(std::uint64_t* state, const std::uint8_t* data, std::size_t blocks,
                     std::size_t rate) {
  permute_blocks(state, data, blocks, rate);
}

[[gnu::target("bmi,bmi2")]] void permute_bmi(std::uint64_t* state, const std::uint8_t* data,
                                             std::size_t blocks, std::size_t rate) {
  permute_blocks(state, data, blocks, rate);
}

void squeeze_message_generic(std::uint8_t* out, std::size_t out_len, const std::uint8_t* data,
                             std::size_t n, std::size_t rate, std::uint8_t domain) {
  squeeze_message(out, out_len, data, n, rate, domain);
}

[[gnu::target("bmi,bmi2")]] void squeeze_message_bmi(std::uint8_t* out, std::size_t out_len,
                                                     const std::uint8_t* data, std::size_t n,
                                                     std::size_t rate, std::uint8_t domain) {
  squeeze_message(out, out_len, data, n, rate, domain);
}

void digest_state_generic(const std::uint64_t* state, std::uint64_t* out) {
  digest_state(state, out);
}

[[gnu::target("bmi,bmi2")]] void digest_state_bmi(const std::uint64_t* state, std::uint64_t* out) {
  digest_state(state, out);
}

void digest_message_generic(std::uint64_t* out, const std::uint8_t* data, std::size_t n,
                            std::uint8_t domain) {
  digest_message(out, data, n, domain);
}

[[gnu::target("bmi,bmi2")]] void digest_message_bmi(std::uint64_t* out, const std::uint8_t* data,
                                                    std::size_t n, std::uint8_t domain) {
  digest_message(out, data, n, domain);
}

using Permutation = void (*)(std::uint64_t*, const std::uint8_t*, std::size_t, std::size_t);
using MessageSqueeze = void (*)(std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
                                std::size_t, std::uint8_t);
using MessageDigest = void (*)(std::uint64_t*, const std::uint8_t*, std::size_t, std::uint8_t);
using StateDigest = void (*)(const std::uint64_t*, std::uint64_t*);

bool has_bmi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

const bool use_bmi = has_bmi();
const Permutation chosen_permutation = use_bmi ? &permute_bmi : &permute_generic;
const MessageSqueeze chosen_squeeze = use_bmi ? &squeeze_message_bmi : &squeeze_message_generic;
const MessageDigest chosen_digest = use_bmi ? &digest_message_bmi : &digest_message_generic;
const StateDigest chosen_state_digest = use_bmi ? &digest_state_bmi : &digest_state_generic;

// A call before static initialisation has finished (from another static initialiser) still
// gets a correct permutation.
inline Permutation permutation() {
  return chosen_permutation != nullptr ? chosen_permutation : &permute_generic;
}
inline MessageSqueeze message_squeeze() {
  return chosen_squeeze != nullptr ? chosen_squeeze : &squeeze_message_generic;
}
inline MessageDigest message_digest() {
  return chosen_digest != nullptr ? chosen_digest : &digest_message_generic;
}
inline StateDigest state_digest() {
  return chosen_state_digest != nullptr ? chosen_state_digest : &digest_state_generic;
}

}  // namespace

void keccak_f1600(std::uint64_t state[25]) {
  permutation()(state, nullptr, 1, 0);
}

namespace detail {

void keccak_absorb_blocks(std::uint64_t state[25], const std::uint8_t* data, std::size_t blocks,
                          std::size_t rate) {
  if (blocks > 0) permutation()(state, data, blocks, rate);
}

void keccak_squeeze_message(std::uint8_t* out, std::size_t out_len, const std::uint8_t* data,
                            std::size_t n, std::size_t rate, std::uint8_t domain) {
  if (out_len > 0) message_squeeze()(out, out_len, data, n, rate, domain);
}

void keccak_f1600_digest(const std::uint64_t state[25], std::uint64_t out[4]) {
  state_digest()(state, out);
}

void keccak_digest_message(std::uint64_t out[4], const std::uint8_t* data, std::size_t n,
                           std::uint8_t domain) {
  message_digest()(out, data, n, domain);
}

}  // namespace detail
}  // namespace rilo::crypto
