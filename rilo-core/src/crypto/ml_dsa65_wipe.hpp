// Clearing of secret intermediates: writes the compiler may not remove as dead stores.
#pragma once

#include <string.h>

#include <cstddef>

namespace rilo::crypto::mldsa {

inline void wipe_bytes(void* p, std::size_t n) {
  explicit_bzero(p, n);
}

template <typename T>
void wipe(T& object) {
  wipe_bytes(&object, sizeof(T));
}

}  // namespace rilo::crypto::mldsa
