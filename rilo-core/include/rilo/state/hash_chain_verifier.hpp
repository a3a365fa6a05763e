// HashChainVerifier: how the transition rules check the Keccak hash chain of a channel close.
//
// apply_tx, apply_block and build_candidate_block take an optional verifier; without one
// (nullptr) they call crypto::verify_keccak_chain. A verifier must answer exactly as
// verify_keccak_chain would for the same root, preimage and steps: it may remember answers it
// has computed (a close costs up to 2^32 - 1 Keccak applications, and a node meets the same one
// at admission, in every mempool view, in candidates and in the block), never guess one. The
// library keeps no verifier state; an implementation used from several threads locks itself.
#pragma once

#include <cstdint>

#include "rilo/common/types.hpp"

namespace rilo::state {

class HashChainVerifier {
 public:
  // True when `steps` Keccak-256 applications from `preimage` end at `root` (false for 0 steps).
  virtual bool verify(const Hash32& root, const Hash32& preimage, std::uint32_t steps) const = 0;

 protected:
  HashChainVerifier() = default;
  HashChainVerifier(const HashChainVerifier&) = default;
  HashChainVerifier& operator=(const HashChainVerifier&) = default;
  ~HashChainVerifier() = default;
};

// Remembers nothing: every call hashes the whole chain. What a node wraps its cache around.
class PlainHashChainVerifier final : public HashChainVerifier {
 public:
  bool verify(const Hash32& root, const Hash32& preimage, std::uint32_t steps) const override;
};

// `verifier` when given, else crypto::verify_keccak_chain.
bool verify_chain_with(const HashChainVerifier* verifier, const Hash32& root,
                       const Hash32& preimage, std::uint32_t steps);

}  // namespace rilo::state
