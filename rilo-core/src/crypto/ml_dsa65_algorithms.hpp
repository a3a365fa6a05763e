// The three ML-DSA-65 algorithms on raw buffers of the exact sizes, below the length checks and
// the message framing of the public interface.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ml_dsa65_params.hpp"
#include "rilo/common/types.hpp"

namespace rilo::crypto::mldsa {

void keygen(std::uint8_t pk[PUBLIC_KEY_BYTES], std::uint8_t sk[SECRET_KEY_BYTES],
            const std::uint8_t xi[SEED_BYTES]);

enum class SignOutcome { Signed, InvalidSecretKey, CounterExhausted };
SignOutcome sign(std::uint8_t sig[SIGNATURE_BYTES], const std::uint8_t sk[SECRET_KEY_BYTES],
                 const std::uint8_t mu[MU_BYTES], const std::uint8_t rnd[RND_BYTES]);

bool verify(const std::uint8_t pk[PUBLIC_KEY_BYTES], const std::uint8_t mu[MU_BYTES],
            const std::uint8_t sig[SIGNATURE_BYTES]);

// mu = H(tr || M', 64) with M' given in pieces (framing bytes, context, message).
void message_representative(std::uint8_t mu[MU_BYTES], const std::uint8_t tr[TR_BYTES],
                            std::initializer_list<ByteView> message_prime);
// tr = H(pk, 64).
void public_key_hash(std::uint8_t tr[TR_BYTES], const std::uint8_t pk[PUBLIC_KEY_BYTES]);

}  // namespace rilo::crypto::mldsa
