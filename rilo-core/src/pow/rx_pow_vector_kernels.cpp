// The vector fill compiled three times: for baseline x86-64 (any processor), AVX2 and AVX-512,
// and the overlapped fill-and-mix kernel for AVX2. The wider targets are only called after the
// processor has been checked for them.
#include "rx_pow_overlap.hpp"
#include "rx_pow_overlap_pipeline.hpp"
#include "rx_pow_vector_fill.hpp"

#if defined(__x86_64__)
#define RILO_TARGET(isa) [[gnu::target(isa)]]
#else
#define RILO_TARGET(isa)
#endif

namespace rilo::pow::detail {

#if defined(__x86_64__)
bool cpu_has_avx2() {
  return __builtin_cpu_supports("avx2");
}

bool cpu_has_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq");
}
#else
bool cpu_has_avx2() {
  return false;
}
bool cpu_has_avx512() {
  return false;
}
#endif

// Without 64-bit vector multiplies the fill is bound by their emulation rather than by the
// chains' latency: eight lanes at once gained under a tenth, so these take four at a time and
// keep their scratchpads (1 MiB) in a mid-level cache.
static_assert(SEARCH_LANES % 4 == 0);

void tails_vector_baseline(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  for (std::size_t n = 0; n < SEARCH_LANES; n += 4) {
    tails_vector<U64x4, 4>(seeds + n, tails + n, pads);
  }
}

RILO_TARGET("avx2")
void tails_vector_avx2(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  for (std::size_t n = 0; n < SEARCH_LANES; n += 4) {
    tails_vector<U64x4, 4>(seeds + n, tails + n, pads);
  }
}

using U32x8 = std::uint32_t __attribute__((vector_size(32)));

// x * C from 32-bit products, as AVX2 has no 64-bit multiply: the full product of the low halves
// plus the two cross products, of which only the low 32 bits survive the shift into place. One
// instruction fewer per product than the compiler's general emulation (three 64-bit multiplies of
// 32-bit halves); the fill is bound by its vector instructions. Only for AVX2 code.
struct DwordProducts {
  template <std::uint64_t C>
  RILO_POW_INLINE static void multiply(U64x4& x) {
    constexpr std::uint32_t LOW = static_cast<std::uint32_t>(C);
    constexpr std::uint32_t HIGH = static_cast<std::uint32_t>(C >> 32);
    U64x4 low_product;
#if defined(__x86_64__) && !defined(__clang__)
    // GCC would turn the product by a constant into shifts and adds.
    const U64x4 low_factor = {LOW, LOW, LOW, LOW};
    asm("vpmuludq %2, %1, %0" : "=x"(low_product) : "x"(x), "x"(low_factor));
#else
    low_product = (x & 0xffffffff) * LOW;
#endif
    // Low word of each element: x_low * C_high; high word: x_high * C_low (each mod 2^32).
    const U32x8 swapped = {HIGH, LOW, HIGH, LOW, HIGH, LOW, HIGH, LOW};
    const U64x4 cross = reinterpret_cast<U64x4>(reinterpret_cast<U32x8>(x) * swapped);
    x = low_product + (cross << 32) + (cross & 0xffffffff00000000);
  }
};

RILO_TARGET("avx2")
void fill_group_avx2(const Hash32* seeds, LaneWords (&w)[OVERLAP_GROUP_LANES],
                     std::uint64_t* pads) {
  for (std::size_t n = 0; n < OVERLAP_GROUP_LANES; ++n) w[n] = seed_words(seeds[n]);
  fill_lanes_vector<U64x4, OVERLAP_GROUP_LANES, DwordProducts>(pads, w);
}

RILO_TARGET("avx2")
void fill_group_mixing_avx2(const Hash32* seeds, LaneWords (&w)[OVERLAP_GROUP_LANES],
                            std::uint64_t* pads, const LaneWords (&mix_w)[OVERLAP_GROUP_LANES],
                            std::uint64_t* mix_pads, Hash32 (&mix_tails)[OVERLAP_GROUP_LANES]) {
  for (std::size_t n = 0; n < OVERLAP_GROUP_LANES; ++n) w[n] = seed_words(seeds[n]);
  fill_lanes_mixing<U64x4, OVERLAP_GROUP_LANES, DwordProducts>(pads, w, mix_pads, mix_w, mix_tails);
}

RILO_TARGET("avx512f,avx512vl,avx512dq")
void tails_vector_avx512(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  tails_vector<U64x8, SEARCH_LANES>(seeds, tails, pads);
}

}  // namespace rilo::pow::detail
