// The vector fill compiled three times: for baseline x86-64 (any processor), AVX2 and AVX-512.
// The wider targets are only called after the processor has been checked for them.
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

RILO_TARGET("avx512f,avx512vl,avx512dq")
void tails_vector_avx512(const Hash32* seeds, Hash32* tails, std::uint64_t* pads) {
  tails_vector<U64x8, SEARCH_LANES>(seeds, tails, pads);
}

}  // namespace rilo::pow::detail
