#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <set>

#include "rilo/common/types.hpp"
#include "rilo/state/signature_verifier.hpp"

namespace rilo::node {

inline constexpr std::size_t SIGNATURE_CACHE_CAPACITY = 100'000;

// SignatureCache: a state::SignatureVerifier that remembers which signatures verified.
//
// A pending transaction is checked at admission, again whenever the mempool's trial view is
// rebuilt after a block, again when the miner builds a candidate and again when the block is
// accepted. The cache answers the repeats. Only positive answers are kept, under the key
// SHA3-256(len(message) || message || len(signature) || signature || len(public key) ||
// public key) with 8-byte big-endian lengths, so a hit means that exactly these bytes
// verified before: a signature that would not verify can never be accepted from the cache.
// Refusals are always recomputed.
//
// Bounded: at most `capacity` entries; when full, the oldest entry is dropped first.
// Thread-safe: lookups and inserts hold a mutex; the verification itself runs unlocked.
class SignatureCache final : public state::SignatureVerifier {
 public:
  explicit SignatureCache(std::size_t capacity = SIGNATURE_CACHE_CAPACITY);

  bool verify(ByteView message, ByteView signature, ByteView public_key) const override;

  std::size_t size() const;
  // A disabled cache verifies every time and records nothing (benchmark baselines).
  void set_enabled(bool enabled);
  bool enabled() const;

 private:
  bool contains(const Hash32& key) const;
  void insert(const Hash32& key) const;

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  mutable std::set<Hash32> known_;
  mutable std::deque<Hash32> order_;  // insertion order, oldest first
  bool enabled_ = true;               // guarded by mutex_
};

}  // namespace rilo::node
