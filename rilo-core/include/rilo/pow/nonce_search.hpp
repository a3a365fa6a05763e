// Nonce search for miners and genesis creation.
//
// search_nonce tries the nonces start, start + 1, ... (at most max_count of them, never past
// 2^64 - 1) and returns the first one, in increasing order, whose work hash
// eval_rilo_rx_pow(pow_input, nonce) meets `difficulty`, with that hash. Several nonces may be
// evaluated at once, but the answer is always the one a one-by-one loop would give.
// When `stop` is given it is polled between batches; once it reads true the search returns
// what it has found so far (nothing, unless the qualifying nonce was already reached).
//
// `tried` counts the nonces covered from `start`: up to and including the found nonce, or all
// that were evaluated when none qualified.
//
// Contract: pure apart from reading `stop`; thread-safe (per-thread scratchpads, allocated on a
// thread's first search); never fails. The kernel is chosen at run time: on first use each kernel
// the processor supports is timed on a few evaluations and the fastest is kept. Every kernel gives
// the same answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rilo/common/types.hpp"

namespace rilo::pow {

struct FoundNonce {
  std::uint64_t nonce = 0;
  Hash32 pow_hash{};
  bool operator==(const FoundNonce&) const = default;
};

struct NonceSearchOutcome {
  std::optional<FoundNonce> found;
  std::uint64_t tried = 0;
};

enum class PowKernel {
  Portable,     // interleaved scalar lanes, any processor
  Vector,       // one 4 x 64-bit vector per lane, built for baseline x86-64 (any processor)
  Avx2,         // the vector kernel built for AVX2
  Avx512,       // the vector kernel built for AVX-512 (F, VL, DQ: 64-bit multiplies and rotates)
  Avx2Overlap,  // AVX2 fill of each group of nonces with the previous group's mix phase beside it
};

inline constexpr PowKernel ALL_POW_KERNELS[] = {PowKernel::Portable, PowKernel::Vector,
                                                PowKernel::Avx2, PowKernel::Avx512,
                                                PowKernel::Avx2Overlap};

// The fastest kernel this processor runs (measured once, on the first call).
PowKernel best_pow_kernel();
bool pow_kernel_supported(PowKernel kernel);
std::string_view pow_kernel_name(PowKernel kernel);

// How many nonces a search from `start_nonce` of at most `max_count` covers: max_count, but
// never past 2^64 - 1 (0 when max_count is 0).
std::uint64_t nonce_search_range(std::uint64_t start_nonce, std::uint64_t max_count);

NonceSearchOutcome search_nonce(ByteView pow_input, std::uint64_t difficulty,
                                std::uint64_t start_nonce, std::uint64_t max_count,
                                const std::atomic<bool>* stop = nullptr);

// The same search with a chosen kernel (tests and benchmarks). An unsupported kernel falls
// back to the portable one.
NonceSearchOutcome search_nonce_with(PowKernel kernel, ByteView pow_input, std::uint64_t difficulty,
                                     std::uint64_t start_nonce, std::uint64_t max_count,
                                     const std::atomic<bool>* stop = nullptr);

}  // namespace rilo::pow
