// Run-time choice between the portable arithmetic and the AVX2 kernels, and the AVX2 kernels'
// declarations (defined in ml_dsa65_avx2_*.cpp, compiled for AVX2 per function).
#pragma once

#include <atomic>

namespace rilo::crypto::mldsa {

extern std::atomic<bool> g_use_avx2;
inline bool avx2_selected() {
  return g_use_avx2.load(std::memory_order_relaxed);
}

}  // namespace rilo::crypto::mldsa
