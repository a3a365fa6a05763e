#include "node/signature_cache.hpp"

#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keys.hpp"

namespace rilo::node {

namespace {

void absorb_with_length(crypto::Sha3_256& hasher, ByteView part) {
  std::uint8_t length[8];
  std::uint64_t n = part.size();
  for (int i = 7; i >= 0; --i) {
    length[i] = static_cast<std::uint8_t>(n & 0xff);
    n >>= 8;
  }
  hasher.update(ByteView(length, sizeof length));
  hasher.update(part);
}

Hash32 cache_key(ByteView message, ByteView signature, ByteView public_key) {
  crypto::Sha3_256 hasher;
  absorb_with_length(hasher, message);
  absorb_with_length(hasher, signature);
  absorb_with_length(hasher, public_key);
  return hasher.finish();
}

}  // namespace

SignatureCache::SignatureCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

bool SignatureCache::verify(ByteView message, ByteView signature, ByteView public_key) const {
  {
    std::lock_guard lock(mutex_);
    if (!enabled_) return crypto::verify_signature(message, signature, public_key);
  }
  const Hash32 key = cache_key(message, signature, public_key);
  if (contains(key)) return true;
  if (!crypto::verify_signature(message, signature, public_key)) return false;
  insert(key);
  return true;
}

bool SignatureCache::contains(const Hash32& key) const {
  std::lock_guard lock(mutex_);
  return known_.count(key) != 0;
}

void SignatureCache::insert(const Hash32& key) const {
  std::lock_guard lock(mutex_);
  if (!enabled_ || !known_.insert(key).second) return;
  order_.push_back(key);
  while (order_.size() > capacity_) {
    known_.erase(order_.front());
    order_.pop_front();
  }
}

std::size_t SignatureCache::size() const {
  std::lock_guard lock(mutex_);
  return known_.size();
}

void SignatureCache::set_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
  if (!enabled) {
    known_.clear();
    order_.clear();
  }
}

bool SignatureCache::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

}  // namespace rilo::node
