// The AVX2 four-state permutation: each 256-bit register holds the same lane of the four
// states. Compiled for AVX2 per function; only called after the processor was found to have it.
//
// On the processors this is tuned for (AMD Zen 1), 64-bit vector shifts and 256-bit stores
// share one pipe, while the other pipes do logic, adds, blends, shuffles and multiplies. Written
// as shift pairs, the 29 rotations of a round would keep that pipe busy for most of the round, so
// each rotation takes the cheapest form its offset allows (see rotate_left), and a handful use
// the multiplier instead of the shifter to balance the pipes.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "keccak_round.hpp"
#include "keccak_x4_kernels.hpp"

#define RILO_AVX2_INLINE [[gnu::always_inline, gnu::target("avx2")]] inline

namespace rilo::crypto::detail {
namespace {

using Lanes = __m256i;

// x rotated left by 1 without a shift: x + x, plus the old top bit chosen by a blend on the sign.
// Written as an asm statement because compilers turn this blend of two constants into a compare
// that runs on the multiplier's pipe.
RILO_AVX2_INLINE Lanes rotate_left_1(Lanes x) {
  const Lanes one = _mm256_set1_epi64x(1);
  Lanes top;
  asm("vblendvpd {%3, %2, %1, %0|%0, %1, %2, %3}"
      : "=x"(top)
      : "x"(_mm256_setzero_si256()), "xm"(one), "x"(x));
  return _mm256_or_si256(_mm256_add_epi64(x, x), top);
}

// Rotation by whole bytes: one byte shuffle within each 64-bit element.
template <int K>
RILO_AVX2_INLINE Lanes rotate_left_bytes(Lanes x) {
  static_assert(K % 8 == 0);
  struct Mask {
    alignas(32) std::int8_t bytes[32];
  };
  static constexpr Mask mask = [] {
    Mask m{};
    for (int i = 0; i < 32; ++i)
      m.bytes[i] = static_cast<std::int8_t>((i & ~7) + ((i - K / 8) & 7));
    return m;
  }();
  return _mm256_shuffle_epi8(x, _mm256_load_si256(reinterpret_cast<const Lanes*>(mask.bytes)));
}

template <int K>
RILO_AVX2_INLINE Lanes rotate_left_shifts(Lanes x) {
  return _mm256_or_si256(_mm256_slli_epi64(x, K), _mm256_srli_epi64(x, 64 - K));
}

// Lane-wise (low 32 bits of a) * (low 32 bits of b), as an asm statement because compilers turn
// a multiplication by a power of two back into a masked shift.
RILO_AVX2_INLINE Lanes multiply_low_halves(Lanes a, Lanes b) {
  Lanes product;
  asm("vpmuludq {%2, %1, %0|%0, %1, %2}" : "=x"(product) : "x"(a), "xm"(b));
  return product;
}

// Rotation on the multiplier: for K < 32, lo * 2^K holds the rotated low half's bits
// (lo << K below bit 32, lo >> (32 - K) above), and hi * 2^K, its halves swapped, fills in the
// rest. For K > 32 the halves are swapped first (a rotation by 32).
template <int K>
RILO_AVX2_INLINE Lanes rotate_left_multiply(Lanes x) {
  static_assert(K % 32 != 0);
  const Lanes factor = _mm256_set1_epi64x(std::int64_t{1} << (K % 32));
  const Lanes swapped = _mm256_shuffle_epi32(x, 0xb1);
  const Lanes low = K < 32 ? x : swapped;
  const Lanes high = K < 32 ? swapped : x;
  return _mm256_or_si256(multiply_low_halves(low, factor),
                         _mm256_shuffle_epi32(multiply_low_halves(high, factor), 0xb1));
}

// The offsets that go through the multiplier: enough that the shift-and-store pipe stops being
// the one that limits, few enough not to add more work than they save (measured).
constexpr bool uses_multiplier(int k) {
  return k == 2 || k == 20 || k == 28 || k == 36 || k == 43;
}

// The cheapest form per offset: whole bytes take one shuffle, 1 an add and a blend, 8m + 1 both;
// the rest go through the multiplier or the shifter.
template <int K>
RILO_AVX2_INLINE Lanes rotate_left(Lanes x) {
  if constexpr (K == 0) {
    return x;
  } else if constexpr (K % 8 == 0) {
    return rotate_left_bytes<K>(x);
  } else if constexpr (K == 1) {
    return rotate_left_1(x);
  } else if constexpr (K % 8 == 1) {
    return rotate_left_1(rotate_left_bytes<K - 1>(x));
  } else if constexpr (uses_multiplier(K)) {
    return rotate_left_multiply<K>(x);
  } else {
    return rotate_left_shifts<K>(x);
  }
}

RILO_AVX2_INLINE Lanes load(const Lanes* a, int i) {
  return _mm256_load_si256(a + i);
}

// Lane i of a with its theta offset d applied.
RILO_AVX2_INLINE Lanes with_theta(const Lanes* a, int i, Lanes d) {
  return _mm256_xor_si256(load(a, i), d);
}

RILO_AVX2_INLINE Lanes xor3(Lanes a, Lanes b, Lanes c) {
  return _mm256_xor_si256(_mm256_xor_si256(a, b), c);
}

// One output plane: chi of the five rotated lanes b (and iota on the first, in plane 0),
// stored at out[0..4].
template <bool WithIota>
RILO_AVX2_INLINE void chi_plane(Lanes* out, Lanes b0, Lanes b1, Lanes b2, Lanes b3, Lanes b4,
                                Lanes iota) {
  Lanes first = _mm256_xor_si256(b0, _mm256_andnot_si256(b1, b2));
  if constexpr (WithIota) first = _mm256_xor_si256(first, iota);
  _mm256_store_si256(out + 0, first);
  _mm256_store_si256(out + 1, _mm256_xor_si256(b1, _mm256_andnot_si256(b2, b3)));
  _mm256_store_si256(out + 2, _mm256_xor_si256(b2, _mm256_andnot_si256(b3, b4)));
  _mm256_store_si256(out + 3, _mm256_xor_si256(b3, _mm256_andnot_si256(b4, b0)));
  _mm256_store_si256(out + 4, _mm256_xor_si256(b4, _mm256_andnot_si256(b0, b1)));
  // Keeps the next plane's loads after these stores, and lanes out of registers from round to
  // round: compilers that hoist or carry them run out of registers and spill.
  asm volatile("" ::: "memory");
}

// Rho offsets by lane index x + 5y, from the walk that defines them: lane (1, 0) first, then
// from (x, y) to (y, 2x + 3y), the offsets being the triangular numbers mod 64.
constexpr std::array<int, 25> rho_offsets() {
  std::array<int, 25> offsets{};
  int x = 1;
  int y = 0;
  for (int t = 0; t < 24; ++t) {
    offsets[x + 5 * y] = (t + 1) * (t + 2) / 2 % 64;
    const int next_y = (2 * x + 3 * y) % 5;
    x = y;
    y = next_y;
  }
  return offsets;
}

constexpr std::array<int, 25> RHO_OFFSETS = rho_offsets();
static_assert(RHO_OFFSETS[1] == 1 && RHO_OFFSETS[2] == 62 && RHO_OFFSETS[24] == 14);

// Input lane I after theta and rho.
template <int I>
RILO_AVX2_INLINE Lanes theta_rho(const Lanes* a, const Lanes (&d)[5]) {
  return rotate_left<RHO_OFFSETS[I]>(with_theta(a, I, d[I % 5]));
}

// Position x of output plane y takes input lane (x + 3y mod 5, x).
constexpr int pi_source(int x, int y) {
  return (x + 3 * y) % 5 + 5 * x;
}

template <int Y>
RILO_AVX2_INLINE void output_plane(const Lanes* a, Lanes* e, const Lanes (&d)[5], Lanes iota) {
  chi_plane<Y == 0>(e + 5 * Y, theta_rho<pi_source(0, Y)>(a, d), theta_rho<pi_source(1, Y)>(a, d),
                    theta_rho<pi_source(2, Y)>(a, d), theta_rho<pi_source(3, Y)>(a, d),
                    theta_rho<pi_source(4, Y)>(a, d), iota);
}

// e = round(a) with round constant rc. Lane (x, y) is at index x + 5y. Each lane is read
// twice and written once: the five theta offsets d and one plane's five lanes are all that fit
// in registers at a time.
RILO_AVX2_INLINE void round(const Lanes* a, Lanes* e, std::uint64_t rc) {
  Lanes c[5];
  for (int x = 0; x < 5; ++x) {
    c[x] = _mm256_xor_si256(xor3(load(a, x), load(a, x + 5), load(a, x + 10)),
                            _mm256_xor_si256(load(a, x + 15), load(a, x + 20)));
  }
  Lanes d[5];
  for (int x = 0; x < 5; ++x) {
    d[x] = _mm256_xor_si256(c[(x + 4) % 5], rotate_left_1(c[(x + 1) % 5]));
  }
  const Lanes iota = _mm256_set1_epi64x(static_cast<std::int64_t>(rc));
  output_plane<0>(a, e, d, iota);
  output_plane<1>(a, e, d, iota);
  output_plane<2>(a, e, d, iota);
  output_plane<3>(a, e, d, iota);
  output_plane<4>(a, e, d, iota);
}

}  // namespace

[[gnu::target("avx2")]] void keccak_f1600_x4_avx2(KeccakX4State& state) {
  Lanes* a = reinterpret_cast<Lanes*>(state.lanes);
  alignas(32) Lanes e[25];
  for (int r = 0; r < 24; r += 2) {
    round(a, e, KECCAK_ROUND_CONSTANTS[r]);
    round(e, a, KECCAK_ROUND_CONSTANTS[r + 1]);
  }
}

bool cpu_has_avx2() {
  return __builtin_cpu_supports("avx2");
}

}  // namespace rilo::crypto::detail
