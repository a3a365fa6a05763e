// Four-way sponges over KeccakX4State. Input and output bytes are moved lane by lane between
// the four texts and the interleaved state (lanes little-endian, as in the scalar sponge).
#include "rilo/crypto/keccak_x4.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "keccak_x4_kernels.hpp"
#include "rilo/crypto/keccak.hpp"

namespace rilo::crypto {
namespace detail {

void keccak_f1600_x4_portable(KeccakX4State& state) {
  for (int j = 0; j < 4; ++j) {
    std::uint64_t lanes[25];
    for (int i = 0; i < 25; ++i) lanes[i] = state.lanes[i][j];
    keccak_f1600(lanes);
    for (int i = 0; i < 25; ++i) state.lanes[i][j] = lanes[i];
  }
}

namespace {

using Permutation = void (*)(KeccakX4State&);

Permutation best_permutation() {
  static const Permutation chosen = cpu_has_avx512vl() ? &keccak_f1600_x4_avx512
                                    : cpu_has_avx2()   ? &keccak_f1600_x4_avx2
                                                       : &keccak_f1600_x4_portable;
  return chosen;
}

// Byte `offset` of state j, read and written as the sponge sees it (const for a const state).
template <typename State>
auto* state_byte(State& s, std::size_t offset, int j) {
  using Byte = std::conditional_t<std::is_const_v<State>, const std::uint8_t, std::uint8_t>;
  return reinterpret_cast<Byte*>(&s.lanes[offset / 8][j]) + offset % 8;
}

// Copies n bytes of state j from byte offset pos, whole lanes at a time when aligned.
void copy_out(const KeccakX4State& s, std::size_t pos, int j, std::uint8_t* dst, std::size_t n) {
  if (pos % 8 == 0 && n % 8 == 0) {
    for (std::size_t w = 0; w < n / 8; ++w) std::memcpy(dst + 8 * w, &s.lanes[pos / 8 + w][j], 8);
  } else {
    for (std::size_t k = 0; k < n; ++k) dst[k] = *state_byte(s, pos + k, j);
  }
}

// Absorbs four equal-length texts and pads them with `domain`: one four-way permutation per
// full block.
template <std::size_t Rate>
void absorb_equal(KeccakX4State& s, const std::array<ByteView, 4>& in, std::uint8_t domain) {
  const std::size_t n = in[0].size();
  std::size_t at = 0;
  for (; n - at >= Rate; at += Rate) {
    for (std::size_t i = 0; i < Rate / 8; ++i) {
      for (int j = 0; j < 4; ++j) {
        std::uint64_t w;
        std::memcpy(&w, in[j].data() + at + 8 * i, 8);
        s.lanes[i][j] ^= w;
      }
    }
    keccak_f1600_x4(s);
  }
  const std::size_t tail = n - at;
  for (int j = 0; j < 4; ++j) {
    const std::uint8_t* src = in[j].data() + at;
    for (std::size_t i = 0; i < tail / 8; ++i) {
      std::uint64_t w;
      std::memcpy(&w, src + 8 * i, 8);
      s.lanes[i][j] ^= w;
    }
    for (std::size_t k = tail & ~std::size_t{7}; k < tail; ++k) *state_byte(s, k, j) ^= src[k];
    *state_byte(s, tail, j) ^= domain;
    *state_byte(s, Rate - 1, j) ^= 0x80;
  }
  keccak_f1600_x4(s);
}

// Absorbs texts of different lengths one at a time with the scalar sponge, then places the
// four padded-and-permuted states side by side.
template <std::size_t Rate>
void absorb_each(KeccakX4State& s, const std::array<ByteView, 4>& in, std::uint8_t domain) {
  for (int j = 0; j < 4; ++j) {
    KeccakSponge<Rate> sponge;
    sponge.absorb(in[j]);
    sponge.pad(domain);
    for (int i = 0; i < 25; ++i) s.lanes[i][j] = sponge.lanes()[i];
  }
}

template <std::size_t Rate>
void absorb(KeccakX4State& s, const std::array<ByteView, 4>& in, std::uint8_t domain) {
  const bool equal =
      std::all_of(in.begin(), in.end(), [&](ByteView v) { return v.size() == in[0].size(); });
  if (equal) {
    absorb_equal<Rate>(s, in, domain);
  } else {
    absorb_each<Rate>(s, in, domain);
  }
}

}  // namespace

template <std::size_t Rate>
XofX4<Rate>::XofX4(const std::array<ByteView, 4>& inputs) {
  absorb<Rate>(state_, inputs, 0x1f);
}

template <std::size_t Rate>
void XofX4<Rate>::squeeze(const std::array<std::span<std::uint8_t>, 4>& out) {
  std::size_t done = 0;
  std::size_t longest = 0;
  for (const auto& o : out) longest = std::max(longest, o.size());
  while (done < longest) {
    if (pos_ == Rate) {
      keccak_f1600_x4(state_);
      pos_ = 0;
    }
    const std::size_t take = std::min(longest - done, Rate - pos_);
    for (int j = 0; j < 4; ++j) {
      if (out[j].size() <= done) continue;
      const std::size_t have = std::min(take, out[j].size() - done);
      copy_out(state_, pos_, j, out[j].data() + done, have);
    }
    pos_ += take;
    done += take;
  }
}

template class XofX4<168>;
template class XofX4<136>;

}  // namespace detail

bool keccak_x4_kernel_available(KeccakX4Kernel kernel) {
  switch (kernel) {
    case KeccakX4Kernel::Portable:
      return true;
    case KeccakX4Kernel::Avx2:
      return detail::cpu_has_avx2();
    case KeccakX4Kernel::Avx512:
      return detail::cpu_has_avx512vl();
  }
  return false;
}

void keccak_f1600_x4(KeccakX4State& state) {
  detail::best_permutation()(state);
}

void keccak_f1600_x4_with(KeccakX4Kernel kernel, KeccakX4State& state) {
  if (!keccak_x4_kernel_available(kernel)) kernel = KeccakX4Kernel::Portable;
  switch (kernel) {
    case KeccakX4Kernel::Portable:
      return detail::keccak_f1600_x4_portable(state);
    case KeccakX4Kernel::Avx2:
      return detail::keccak_f1600_x4_avx2(state);
    case KeccakX4Kernel::Avx512:
      return detail::keccak_f1600_x4_avx512(state);
  }
}

std::array<Hash32, 4> sha3_256_x4(const std::array<ByteView, 4>& inputs) {
  KeccakX4State s{};
  detail::absorb<136>(s, inputs, 0x06);
  std::array<Hash32, 4> out;
  for (int j = 0; j < 4; ++j) {
    for (int w = 0; w < 4; ++w) std::memcpy(out[j].data() + 8 * w, &s.lanes[w][j], 8);
  }
  return out;
}

}  // namespace rilo::crypto
