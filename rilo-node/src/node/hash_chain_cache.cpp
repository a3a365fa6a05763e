/*
 * Answers hash-chain checks from memory and hashes only on a miss. verify asks known, hashes
 * without the lock and hands the result to insert, which evicts by age; answers_ and order_ hold
 * the same keys whenever the mutex is free.
 */
#include "node/hash_chain_cache.hpp"

#include "rilo/crypto/hash_chain.hpp"

namespace rilo::node {

// A capacity of 0 becomes 1, or insert would drop an answer as soon as it was stored.
HashChainCache::HashChainCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

std::optional<bool> HashChainCache::known(const Hash32& root, const Hash32& preimage,
                                          std::uint32_t steps) const {
  std::lock_guard lock(mutex_);
  auto it = answers_.find(Key{root, preimage, steps});
  if (it == answers_.end()) return std::nullopt;
  return it->second;
}

bool HashChainCache::verify(const Hash32& root, const Hash32& preimage, std::uint32_t steps) const {
  if (auto answer = known(root, preimage, steps)) return *answer;
  const bool holds = crypto::verify_keccak_chain(root, preimage, steps);
  insert(Key{root, preimage, steps}, holds);
  return holds;
}

void HashChainCache::insert(const Key& key, bool holds) const {
  std::lock_guard lock(mutex_);
  ++misses_;
  // Returning here keeps a key from entering order_ twice, where the stale copy could later evict
  // an answer out of turn.
  if (!answers_.emplace(key, holds).second) return;  // another thread hashed it meanwhile
  order_.push_back(key);
  while (order_.size() > capacity_) {
    answers_.erase(order_.front());
    order_.pop_front();
  }
}

std::size_t HashChainCache::size() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

std::uint64_t HashChainCache::misses() const {
  std::lock_guard lock(mutex_);
  return misses_;
}

}  // namespace rilo::node
