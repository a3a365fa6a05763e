// Four Keccak-f[1600] states side by side, for callers that hash many independent texts at
// once (matrix and vector expansion of ML-DSA, the nonce search of the proof of work).
//
//   KeccakX4State      lanes[i][j] is lane i (x + 5y) of state j; 32-byte aligned.
//   keccak_f1600_x4    applies the permutation to all four states. The kernel is chosen once at
//                      run time (AVX-512, else AVX2, when the processor has it, else four scalar
//                      permutations); keccak_f1600_x4_with runs a chosen one (an unavailable
//                      kernel falls back to the portable one). All kernels give identical results.
//   sha3_256_x4        four SHA3-256 digests; fastest when the inputs have equal lengths, and
//                      correct for any lengths.
//   Shake128x4 / Shake256x4
//                      four SHAKE streams: construct from four inputs (equal lengths absorb four
//                      at a time; other lengths are absorbed one by one), then squeeze() any
//                      number of times; out[j] receives the next out[j].size() bytes of stream
//                      j. Calls whose outputs are all the same whole number of blocks
//                      (BLOCK_BYTES) cost one four-way permutation per block and no buffering.
//                      Each stream equals shake128/shake256 of its input.
// Pure values; no allocation, no shared state beyond the kernel choice made at first use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "rilo/common/types.hpp"

namespace rilo::crypto {

struct alignas(32) KeccakX4State {
  std::uint64_t lanes[25][4];
};

enum class KeccakX4Kernel {
  Portable,  // four scalar permutations
  Avx2,      // one state per 64-bit element of a 256-bit register
  Avx512,    // the same with AVX-512VL rotates and three-input logic
};

bool keccak_x4_kernel_available(KeccakX4Kernel kernel);
void keccak_f1600_x4(KeccakX4State& state);
void keccak_f1600_x4_with(KeccakX4Kernel kernel, KeccakX4State& state);

std::array<Hash32, 4> sha3_256_x4(const std::array<ByteView, 4>& inputs);

namespace detail {

template <std::size_t Rate>
class XofX4 {
 public:
  static constexpr std::size_t BLOCK_BYTES = Rate;

  explicit XofX4(const std::array<ByteView, 4>& inputs);
  void squeeze(const std::array<std::span<std::uint8_t>, 4>& out);

 private:
  KeccakX4State state_{};
  std::size_t pos_ = 0;  // bytes of the current block already handed out
};

extern template class XofX4<168>;
extern template class XofX4<136>;

}  // namespace detail

class Shake128x4 : public detail::XofX4<168> {
  using XofX4::XofX4;
};
class Shake256x4 : public detail::XofX4<136> {
  using XofX4::XofX4;
};

}  // namespace rilo::crypto
