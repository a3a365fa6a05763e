// Payment-channel hash chains: verify_keccak_chain(root, preimage, steps) is true when applying
// keccak_256 to the 32 bytes `steps` times, starting from `preimage`, ends at `root`. Zero steps
// is always false. The loop always runs all `steps` iterations (callers bound `steps`).
#pragma once

#include <cstdint>

#include "rilo/common/types.hpp"

namespace rilo::crypto {

bool verify_keccak_chain(const Hash32& root, const Hash32& preimage, std::uint32_t steps);

}  // namespace rilo::crypto
