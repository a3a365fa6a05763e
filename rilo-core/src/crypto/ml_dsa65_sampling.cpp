// One-way SHAKE samplers and the rejection kernels.
#include "ml_dsa65_sampling.hpp"

#include <cstring>

#include "ml_dsa65_backend.hpp"
#include "ml_dsa65_packing.hpp"
#include "ml_dsa65_wipe.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto::mldsa {

// Expands seeds through SHAKE into the matrix, the short secret vectors, the masks and the sparse
// challenge. The expand functions put an index into the last two seed bytes, so each polynomial
// gets its own stream, and call one sampler per polynomial. The two take functions receive and
// return the fill level, which lets a sampler squeeze further blocks until 256 coefficients are
// accepted. Buffers and seeds behind secret polynomials are wiped after use.
std::size_t take_uniform(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                         std::size_t len) {
  for (std::size_t pos = 0; pos + 3 <= len && filled < N; pos += 3) {
    // Clearing the top bit leaves 23 bits, of which only the 8191 values from Q upwards are
    // rejected. Reducing them modulo Q instead would favour small coefficients.
    const std::uint32_t v = buf[pos] | (static_cast<std::uint32_t>(buf[pos + 1]) << 8) |
                            (static_cast<std::uint32_t>(buf[pos + 2] & 0x7f) << 16);
    if (v < static_cast<std::uint32_t>(Q)) out[filled++] = static_cast<std::int32_t>(v);
  }
  return filled;
}

std::size_t take_bounded(std::int32_t* out, std::size_t filled, const std::uint8_t* buf,
                         std::size_t len) {
  std::size_t pos = 0;
  // Both candidates of a byte are written and the fill level advances by their acceptance,
  // without branches, while two more always fit.
  for (; pos < len && filled + 2 <= N; ++pos) {
    const std::uint32_t low = buf[pos] & 0x0f;
    const std::uint32_t high = buf[pos] >> 4;
    // Written even if rejected: the fill level then stays put and the next candidate overwrites
    // the slot.
    out[filled] = ETA - static_cast<std::int32_t>(low);
    filled += (low - 9) >> 31;  // 1 when low < 9
    out[filled] = ETA - static_cast<std::int32_t>(high);
    filled += (high - 9) >> 31;
  }
  // Finishes the last slot when 255 are filled, where writing two candidates blindly could run
  // past the array.
  for (; pos < len && filled < N; ++pos) {
    const std::uint32_t low = buf[pos] & 0x0f;
    const std::uint32_t high = buf[pos] >> 4;
    if (low < 9) out[filled++] = ETA - static_cast<std::int32_t>(low);
    if (high < 9 && filled < N) out[filled++] = ETA - static_cast<std::int32_t>(high);
  }
  return filled;
}

void sample_uniform_poly(Poly& a, const std::uint8_t seed[SEED_BYTES + 2]) {
  Shake128 xof;
  xof.absorb(ByteView(seed, SEED_BYTES + 2));
  std::uint8_t buf[UNIFORM_FIRST_BYTES];
  xof.squeeze(buf);
  std::size_t filled = take_uniform(a.c, 0, buf, sizeof buf);
  while (filled < N) {
    // One SHAKE128 block is 168 bytes, or 56 whole triples, so a refill leaves no bytes over.
    xof.squeeze(std::span(buf, 168));
    filled = take_uniform(a.c, filled, buf, 168);
  }
}

void sample_bounded_poly(Poly& a, const std::uint8_t seed[66]) {
  Shake256 xof;
  xof.absorb(ByteView(seed, 66));
  std::uint8_t buf[BOUNDED_FIRST_BYTES];
  xof.squeeze(buf);
  std::size_t filled = take_bounded(a.c, 0, buf, sizeof buf);
  while (filled < N) {
    xof.squeeze(std::span(buf, 136));
    filled = take_bounded(a.c, filled, buf, 136);
  }
  // Both the buffer and the sponge state would reveal the secret coefficients.
  wipe(buf);
  wipe(xof);
}

void sample_mask_poly(Poly& y, const std::uint8_t seed[66]) {
  // Exactly 256 fields of 20 bits. The mask range has 2^20 values, so nothing needs rejecting.
  std::uint8_t buf[Z_POLY_BYTES];
  shake256(ByteView(seed, 66), buf);
  z_unpack(y, buf);
  wipe(buf);
}

namespace portable {

void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]) {
  std::uint8_t seed[SEED_BYTES + 2];
  std::memcpy(seed, rho, SEED_BYTES);
  for (std::size_t row = 0; row < K; ++row) {
    for (std::size_t col = 0; col < L; ++col) {
      // Column first, then row: row 2, column 3 ends the seed with 3, 2. Swapping them would
      // produce a different matrix from the same rho.
      seed[SEED_BYTES] = static_cast<std::uint8_t>(col);
      seed[SEED_BYTES + 1] = static_cast<std::uint8_t>(row);
      sample_uniform_poly(a[row].p[col], seed);
    }
  }
}

void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]) {
  std::uint8_t seed[66];
  std::memcpy(seed, rho_prime, 64);
  for (std::size_t r = 0; r < L + K; ++r) {
    seed[64] = static_cast<std::uint8_t>(r);
    seed[65] = 0;
    // One counter runs over both vectors: s1 uses 0 to 4 and s2 uses 5 to 10, so no stream is
    // repeated.
    sample_bounded_poly(r < L ? s1.p[r] : s2.p[r - L], seed);
  }
  wipe(seed);
}

void expand_mask(PolyVecL& y, const std::uint8_t rho_second[64], std::uint16_t kappa) {
  std::uint8_t seed[66];
  std::memcpy(seed, rho_second, 64);
  for (std::size_t r = 0; r < L; ++r) {
    // Each call uses up L consecutive counters, so kappa must advance by at least L for entirely
    // new masks. The counter is stored low byte first: 300 + 1 gives 45, 1.
    const auto n = static_cast<std::uint16_t>(kappa + r);
    seed[64] = static_cast<std::uint8_t>(n);
    seed[65] = static_cast<std::uint8_t>(n >> 8);
    sample_mask_poly(y.p[r], seed);
  }
  wipe(seed);
}

}  // namespace portable

// The AVX2 back end also hashes four streams at a time.
void expand_a(Matrix& a, const std::uint8_t rho[SEED_BYTES]) {
  if (avx2_selected()) return x4::expand_a(a, rho);
  portable::expand_a(a, rho);
}
void expand_s(PolyVecL& s1, PolyVecK& s2, const std::uint8_t rho_prime[64]) {
  if (avx2_selected()) return x4::expand_s(s1, s2, rho_prime);
  portable::expand_s(s1, s2, rho_prime);
}
void expand_mask(PolyVecL& y, const std::uint8_t rho_second[64], std::uint16_t kappa) {
  if (avx2_selected()) return x4::expand_mask(y, rho_second, kappa);
  portable::expand_mask(y, rho_second, kappa);
}

void sample_in_ball(Poly& c, const std::uint8_t ctilde[CTILDE_BYTES]) {
  Shake256 xof;
  xof.absorb(ByteView(ctilde, CTILDE_BYTES));
  std::uint8_t buf[136];
  xof.squeeze(buf);
  std::uint64_t signs = 0;
  // The first eight bytes serve as sign bits, 49 of which are used; positions are drawn from byte
  // 8 on.
  for (int i = 0; i < 8; ++i) signs |= static_cast<std::uint64_t>(buf[i]) << (8 * i);
  std::size_t pos = 8;
  std::memset(c.c, 0, sizeof c.c);
  for (std::size_t i = N - TAU; i < N; ++i) {
    std::size_t j;
    do {
      if (pos == sizeof buf) {
        xof.squeeze(buf);
        pos = 0;
      }
      // Bytes above i are redrawn rather than reduced, which keeps j uniform in [0, i].
      j = buf[pos++];
    } while (j > i);
    // The old value at j must move to i before j is overwritten. Each round thus adds exactly one
    // non-zero coefficient, also when j equals i, giving TAU in the end.
    c.c[i] = c.c[j];
    c.c[j] = 1 - 2 * static_cast<std::int32_t>(signs & 1);
    signs >>= 1;
  }
}

}  // namespace rilo::crypto::mldsa
