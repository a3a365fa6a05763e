// HashChainCache: a state::HashChainVerifier that remembers the hash chains it has verified.
//
// A channel close is checked at admission, in every rebuild of the mempool's trial view, in
// every candidate block and when the block is accepted; a chain of many steps costs seconds
// each time. The cache keeps both answers (the chain is a pure function of root, preimage and
// steps, so a remembered answer is exactly what hashing again would give) under the key
// (root, preimage, steps).
//
// Bounded: at most `capacity` entries; when full, the oldest entry is dropped first.
// Thread-safe: lookups and inserts hold a mutex; the hashing itself runs unlocked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "rilo/common/types.hpp"
#include "rilo/state/hash_chain_verifier.hpp"

namespace rilo::node {

inline constexpr std::size_t HASH_CHAIN_CACHE_CAPACITY = 4096;

class HashChainCache final : public state::HashChainVerifier {
 public:
  explicit HashChainCache(std::size_t capacity = HASH_CHAIN_CACHE_CAPACITY);

  // The remembered answer, else crypto::verify_keccak_chain's (then remembered).
  bool verify(const Hash32& root, const Hash32& preimage, std::uint32_t steps) const override;
  // The remembered answer only; nothing when this chain was not verified yet.
  std::optional<bool> known(const Hash32& root, const Hash32& preimage, std::uint32_t steps) const;

  std::size_t size() const;
  // How many chains were hashed (answers not found in the cache).
  std::uint64_t misses() const;

 private:
  using Key = std::tuple<Hash32, Hash32, std::uint32_t>;
  void insert(const Key& key, bool holds) const;

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  mutable std::map<Key, bool> answers_;
  mutable std::deque<Key> order_;  // insertion order, oldest first
  mutable std::uint64_t misses_ = 0;
};

}  // namespace rilo::node
