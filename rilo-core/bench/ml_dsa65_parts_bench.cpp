// The pieces of ML-DSA-65 on each arithmetic back end: transforms, products, rounding, norm
// checks, encodings and the SHAKE expansions. Reports mean TSC ticks per call (rdtsc around
// the whole timing loop, so the counter's own cost is spread over many calls).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "../src/crypto/ml_dsa65_ntt.hpp"
#include "../src/crypto/ml_dsa65_packing.hpp"
#include "../src/crypto/ml_dsa65_rounding.hpp"
#include "../src/crypto/ml_dsa65_sampling.hpp"
#include "rilo/crypto/ml_dsa65.hpp"
#include "tsc_ticks.hpp"

namespace {

using namespace rilo::crypto::mldsa;
using rilo::crypto::ml_dsa65::Backend;
using rilo::crypto::ml_dsa65::select_backend;

// Both bounds are inclusive, and the fixed seed gives the same coefficients on each run with the
// same standard library, so portable and avx2 are timed on equal input.
Poly random_poly(std::int32_t low, std::int32_t high, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::int32_t> d(low, high);
  Poly p;
  for (auto& x : p.c) x = d(rng);
  return p;
}

// Selects the back end before timing, as the operations take no back end argument, and skips the
// benchmark if the processor lacks it.
template <typename Op>
void run_ticks(benchmark::State& state, Backend backend, Op op) {
  if (!select_backend(backend)) {
    state.SkipWithError("back end not supported by this processor");
    return;
  }
  // The keccak benchmarks pass a byte size here. These pieces pass 0, since they are measured per
  // call.
  count_ticks(state, 0, op);
}

void BM_Ntt(benchmark::State& state, Backend backend) {
  Poly a = random_poly(-Q + 1, Q - 1, 1);
  const Poly start = a;
  run_ticks(state, backend, [&] {
    ntt(a);
    benchmark::DoNotOptimize(a);
    a = start;  // keeps the input within the transform's bound
  });
}

void BM_InvNtt(benchmark::State& state, Backend backend) {
  Poly a = random_poly(-Q + 1, Q - 1, 2);
  const Poly start = a;
  run_ticks(state, backend, [&] {
    inv_ntt_to_montgomery(a);
    benchmark::DoNotOptimize(a);
    // The transform works in place, so without this the next pass would start from the previous
    // output and leave the intended input range.
    a = start;
  });
}

// Uses the same polynomial as BM_InvNtt. Subtracting its ticks from the two transforms gives an
// estimate of their own cost.
void BM_Copy(benchmark::State& state, Backend backend) {  // the copy the two above include
  Poly a = random_poly(-Q + 1, Q - 1, 2);
  const Poly start = a;
  run_ticks(state, backend, [&] {
    benchmark::DoNotOptimize(a);
    a = start;
  });
}

void BM_MatrixMul(benchmark::State& state, Backend backend) {
  Matrix m;
  PolyVecL v;
  // Each entry has its own seed, 10 * i + j: row 2, column 3 gets 23. The vector below starts at
  // 100, clear of the matrix seeds, so no polynomial repeats.
  for (std::size_t i = 0; i < K; ++i)
    for (std::size_t j = 0; j < L; ++j) m[i].p[j] = random_poly(0, Q - 1, unsigned(10 * i + j));
  for (std::size_t j = 0; j < L; ++j) v.p[j] = random_poly(-Q + 1, Q - 1, unsigned(100 + j));
  PolyVecK t;
  run_ticks(state, backend, [&] {
    matrix_mul(t, m, v);
    benchmark::DoNotOptimize(t);
  });
}

void BM_Pointwise(benchmark::State& state, Backend backend) {
  const Poly a = random_poly(-Q + 1, Q - 1, 3);
  const Poly b = random_poly(-Q + 1, Q - 1, 4);
  Poly r;
  run_ticks(state, backend, [&] {
    poly_pointwise(r, a, b);
    benchmark::DoNotOptimize(r);
  });
}

// Freezing and reducing are idempotent, so they run in place without a copy (whose stores
// would stall the next loads).
void BM_Freeze(benchmark::State& state, Backend backend) {
  // Only the first pass sees these random values. From the second on, w is already frozen, and
  // freezing it again changes nothing.
  Poly w = random_poly(-Q + 1, Q - 1, 5);
  run_ticks(state, backend, [&] {
    poly_freeze(w);
    benchmark::DoNotOptimize(w);
  });
}

void BM_Reduce(benchmark::State& state, Backend backend) {
  // The range is twice as wide as for freezing. With Q = 8380417 the bounds are 16,760,834 either
  // way, well inside 32 bits.
  Poly w = random_poly(-2 * Q, 2 * Q, 6);
  run_ticks(state, backend, [&] {
    poly_reduce(w);
    benchmark::DoNotOptimize(w);
  });
}

void BM_Decompose(benchmark::State& state, Backend backend) {
  // Coefficients start in the canonical range 0 to Q - 1. The results go to separate polynomials,
  // so the input stays intact and needs no restoring copy.
  const Poly a = random_poly(0, Q - 1, 5);
  Poly high, low;
  run_ticks(state, backend, [&] {
    poly_decompose(high, low, a);
    benchmark::DoNotOptimize(high);
    benchmark::DoNotOptimize(low);
  });
}

void BM_NormBelow(benchmark::State& state, Backend backend) {
  // The largest magnitude drawn is one below the limit passed to the check, so the polynomial
  // passes and no coefficient can end the scan early. With GAMMA1 = 524288 and BETA = 196 the
  // limit is 524092 and the largest value 524091.
  const Poly a = random_poly(-GAMMA1 + BETA + 1, GAMMA1 - BETA - 1, 6);
  run_ticks(state, backend, [&] { benchmark::DoNotOptimize(poly_norm_below(a, GAMMA1 - BETA)); });
}

void BM_Add(benchmark::State& state, Backend backend) {
  // Sums reach at most 2 * (Q - 1) = 16,760,832 in magnitude, so they cannot overflow 32 bits.
  const Poly a = random_poly(-Q + 1, Q - 1, 5);
  const Poly b = random_poly(-Q + 1, Q - 1, 6);
  Poly r;
  run_ticks(state, backend, [&] {
    poly_add(r, a, b);
    benchmark::DoNotOptimize(r);
  });
}

void BM_MakeUseHint(benchmark::State& state, Backend backend) {
  const Poly a = random_poly(0, Q - 1, 7);
  const Poly b = random_poly(0, Q - 1, 8);
  Poly hint, out;
  run_ticks(state, backend, [&] {
    // The hint made here is the input of the next call, so the order matters and the ticks cover
    // both steps. The return value is also consumed, so its computation is kept.
    benchmark::DoNotOptimize(poly_make_hint(hint, a, b));
    poly_use_hint(out, a, hint);
    benchmark::DoNotOptimize(out);
  });
}

void BM_Power2Round(benchmark::State& state, Backend backend) {
  const Poly a = random_poly(0, Q - 1, 9);
  Poly high, low;
  run_ticks(state, backend, [&] {
    poly_power2round(high, low, a);
    benchmark::DoNotOptimize(high);
    benchmark::DoNotOptimize(low);
  });
}

void BM_SecretKeyCoding(benchmark::State& state, Backend backend) {
  // Value-initialised, so the parts not filled below are zero and not indeterminate when they are
  // encoded.
  SecretKeyParts sk{};
  for (std::size_t i = 0; i < L; ++i) sk.s1.p[i] = random_poly(-ETA, ETA, unsigned(20 + i));
  for (std::size_t i = 0; i < K; ++i) sk.s2.p[i] = random_poly(-ETA, ETA, unsigned(30 + i));
  // The range holds 4096 + 4095 + 1 = 8192 values, exactly what 13 bits can encode. A wider range
  // would not fit the packed form.
  for (std::size_t i = 0; i < K; ++i) sk.t0.p[i] = random_poly(-4095, 4096, unsigned(40 + i));
  std::uint8_t bytes[SECRET_KEY_BYTES];
  SecretKeyParts back;
  run_ticks(state, backend, [&] {
    sk_encode(bytes, sk);
    // Decodes the bytes written just above, so one pass is an encode and a decode together.
    benchmark::DoNotOptimize(sk_decode(back, bytes));
    benchmark::DoNotOptimize(back);
  });
}

void BM_SignatureCoding(benchmark::State& state, Backend backend) {
  std::uint8_t ctilde[CTILDE_BYTES] = {};
  PolyVecL z;
  // From -GAMMA1 + 1 to GAMMA1 there are 2 * GAMMA1 = 2^20 values, so each coefficient fits in 20
  // bits. The lower bound leaves out -GAMMA1 for that reason.
  for (std::size_t i = 0; i < L; ++i) z.p[i] = random_poly(-GAMMA1 + 1, GAMMA1, unsigned(50 + i));
  PolyVecK hint{};
  // Sets one hint per polynomial at a different position: 0, 7, 14 up to 35 for K = 6. Six ones in
  // total are well under the 55 that a signature may carry, so the encoding has room for them.
  for (std::size_t i = 0; i < K; ++i) hint.p[i].c[7 * i] = 1;
  std::uint8_t bytes[SIGNATURE_BYTES];
  SignatureParts back;
  run_ticks(state, backend, [&] {
    sig_encode(bytes, ctilde, z, hint);
    benchmark::DoNotOptimize(sig_decode(back, bytes));
    benchmark::DoNotOptimize(back);
  });
}

void BM_ExpandA(benchmark::State& state, Backend backend) {
  // The seed is constant, so each pass expands the same matrix and meets the same rejected
  // samples.
  const std::uint8_t rho[SEED_BYTES] = {1, 2, 3};
  Matrix a;
  run_ticks(state, backend, [&] {
    expand_a(a, rho);
    benchmark::DoNotOptimize(a);
  });
}

void BM_ExpandS(benchmark::State& state, Backend backend) {
  const std::uint8_t rho[64] = {4, 5, 6};
  PolyVecL s1;
  PolyVecK s2;
  // One call fills both secret vectors from the same seed, so the ticks are for the pair.
  run_ticks(state, backend, [&] {
    expand_s(s1, s2, rho);
    benchmark::DoNotOptimize(s1);
    benchmark::DoNotOptimize(s2);
  });
}

void BM_ExpandMask(benchmark::State& state, Backend backend) {
  const std::uint8_t rho[64] = {7, 8, 9};
  PolyVecL y;
  std::uint16_t kappa = 0;
  run_ticks(state, backend, [&] {
    expand_mask(y, rho, kappa);
    // Moves on by L, one step for each polynomial of y, so successive calls draw different masks.
    // The counter wraps at 16 bits: after 65535 comes 65540 - 65536 = 4, which is harmless for
    // timing.
    kappa = static_cast<std::uint16_t>(kappa + L);
    benchmark::DoNotOptimize(y);
  });
}

// Registers a benchmark under both back ends. The last line has no semicolon, so each use must
// supply it.
#define RILO_BOTH(fn)                                 \
  BENCHMARK_CAPTURE(fn, portable, Backend::Portable); \
  BENCHMARK_CAPTURE(fn, avx2, Backend::Avx2)

RILO_BOTH(BM_Ntt);
RILO_BOTH(BM_InvNtt);
RILO_BOTH(BM_Copy);
RILO_BOTH(BM_MatrixMul);
RILO_BOTH(BM_Pointwise);
RILO_BOTH(BM_Freeze);
RILO_BOTH(BM_Reduce);
RILO_BOTH(BM_Decompose);
RILO_BOTH(BM_NormBelow);
RILO_BOTH(BM_Add);
RILO_BOTH(BM_MakeUseHint);
RILO_BOTH(BM_Power2Round);
RILO_BOTH(BM_SecretKeyCoding);
RILO_BOTH(BM_SignatureCoding);
RILO_BOTH(BM_ExpandA);
RILO_BOTH(BM_ExpandS);
RILO_BOTH(BM_ExpandMask);

}  // namespace
