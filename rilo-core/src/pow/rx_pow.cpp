/*
 * Computes the proof-of-work hash of an input and a nonce: a SHA3-256 seed over both, a tail
 * derived from that seed in a scratchpad, then SHA3-256 over seed and tail. The helpers in detail
 * let a nonce search reuse the absorbed input and the pads.
 */
#include "rilo/pow/rx_pow.hpp"

#include <cstdlib>
#include <memory>
#include <new>

#include "rilo/crypto/keccak.hpp"
#include "rx_pow_lanes.hpp"

namespace rilo::pow {
namespace detail {

namespace {

struct FreeWords {
  void operator()(std::uint64_t* p) const { std::free(p); }
};

struct ScratchpadPool {
  std::unique_ptr<std::uint64_t, FreeWords> words;
  std::size_t pads = 0;
};

}  // namespace

// Grows a per-thread block and never shrinks it. Growing frees the old block without copying it,
// so pointers from earlier calls on the same thread then dangle.
std::uint64_t* thread_scratchpads(std::size_t count) {
  thread_local ScratchpadPool pool;
  if (pool.pads < count) {
    // The size is a multiple of 64, as aligned_alloc requires.
    void* p = std::aligned_alloc(64, count * POW_SCRATCHPAD_WORDS * sizeof(std::uint64_t));
    if (p == nullptr) throw std::bad_alloc();
    pool.words.reset(static_cast<std::uint64_t*>(p));
    pool.pads = count;
  }
  return pool.words.get();
}

// The hasher comes by value, so finishing this copy leaves the caller's absorbed state ready for
// the next nonce.
Hash32 seed_from_absorbed(crypto::Sha3_256 absorbed_input, std::uint64_t nonce) {
  std::uint8_t nonce_le[8];
  store_le64(nonce_le, nonce);
  absorbed_input.update(nonce_le);
  return absorbed_input.finish();
}

Hash32 work_hash(const Hash32& seed, const Hash32& tail) {
  crypto::Sha3_256 h;
  h.update(seed);
  h.update(tail);
  return h.finish();
}

}  // namespace detail

Hash32 rx_pow_seed(ByteView input, std::uint64_t nonce) {
  crypto::Sha3_256 h;
  h.update(input);
  return detail::seed_from_absorbed(h, nonce);
}

Hash32 rx_pow_tail(const Hash32& seed) {
  Hash32 tail;
  detail::tails_portable<1>(&seed, &tail, detail::thread_scratchpads(1));
  return tail;
}

Hash32 eval_rilo_rx_pow(ByteView input, std::uint64_t nonce) {
  const Hash32 seed = rx_pow_seed(input, nonce);
  return detail::work_hash(seed, rx_pow_tail(seed));
}

}  // namespace rilo::pow
