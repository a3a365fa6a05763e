// Fixtures of the state tests: the block a lone transaction is applied in, and channel
// transactions between the shared test keys.
#pragma once

#include <cstdint>
#include <string>

#include "rilo/testing/hash_chain.hpp"
#include "rilo/testing/keys.hpp"
#include "rilo/testing/transactions.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state::fixtures {

// The block a lone transaction is applied in: its height and timestamp, before channels expire.
inline constexpr std::uint64_t TX_HEIGHT = 5;
inline constexpr std::uint64_t TX_TIME = 1'700'000'000;
inline constexpr std::uint64_t CHANNEL_EXPIRY = TX_TIME + 100;

// The OpenChannel payload from test key `from` to test key `to` over `chain`.
inline wire::OpenChannel open_payload(std::uint8_t from, std::uint8_t to, u128 deposit,
                                      const rilo::testing::TestHashChain& chain,
                                      std::uint32_t max_steps, u128 unit_price,
                                      std::uint64_t expires_at = CHANNEL_EXPIRY,
                                      u128 fee = rilo::testing::FEE) {
  using rilo::testing::test_address;
  using wire::format_u128;
  return {test_address(from), test_address(to),        format_u128(deposit), chain.root_hex(),
          max_steps,          format_u128(unit_price), expires_at,           format_u128(fee)};
}

// The map key of the channel that `from` opens to `to` with its transaction of `nonce`.
inline std::string channel_key(std::uint8_t from, std::uint8_t to, std::uint64_t nonce,
                               const rilo::testing::TestHashChain& chain) {
  using rilo::testing::test_address;
  return wire::to_hex(wire::derive_channel_id(rilo::testing::TEST_CHAIN_ID, test_address(from),
                                              test_address(to), nonce, chain.root())
                          .value());
}

// A close of `channel_id` signed by test key `signer`, paying the base fee.
inline wire::SignedTransaction close_tx(std::uint8_t signer, const std::string& channel_id,
                                        const std::string& preimage_hex, std::uint32_t steps,
                                        std::uint64_t nonce) {
  return rilo::testing::signed_tx(
      rilo::testing::test_key(signer), rilo::testing::TEST_CHAIN_ID, nonce,
      wire::CloseChannel{channel_id, preimage_hex, steps, wire::format_u128(rilo::testing::FEE)});
}

}  // namespace rilo::state::fixtures
