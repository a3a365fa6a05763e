// Back-end selection: AVX2 when the processor has it, unless a test or benchmark says otherwise.
#include "ml_dsa65_backend.hpp"

#include "rilo/crypto/ml_dsa65.hpp"

namespace rilo::crypto {

namespace mldsa {
namespace {
// The AVX2 kernels also use FMA (every AVX2 processor so far has it, but it is a separate flag).
bool cpu_has_avx2() {
  __builtin_cpu_init();  // may run before the library's own initialiser
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
}  // namespace
std::atomic<bool> g_use_avx2{cpu_has_avx2()};
}  // namespace mldsa

namespace ml_dsa65 {

bool backend_available(Backend backend) {
  return backend == Backend::Portable || mldsa::cpu_has_avx2();
}

Backend active_backend() {
  return mldsa::avx2_selected() ? Backend::Avx2 : Backend::Portable;
}

bool select_backend(Backend backend) {
  if (!backend_available(backend)) return false;
  mldsa::g_use_avx2.store(backend == Backend::Avx2, std::memory_order_relaxed);
  return true;
}

}  // namespace ml_dsa65
}  // namespace rilo::crypto
