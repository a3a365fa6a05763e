// Fixed key pairs for tests: key n is the same in every test, benchmark and fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rilo/crypto/keys.hpp"

namespace rilo::testing {

// The seed of test key n: 32 bytes all equal to n + 1 (modulo 256).
std::array<std::uint8_t, 32> test_seed(std::uint8_t n);

// generate_keypair_from_seed(test_seed(n)), made once per process (key generation is slow)
// and kept for its life; safe to call from several threads.
const crypto::KeyPair& test_key(std::uint8_t n);

// test_key(n).address.
const std::string& test_address(std::uint8_t n);

}  // namespace rilo::testing
