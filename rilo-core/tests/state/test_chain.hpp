// Test helpers: deterministic keys, signed transactions, hash chains and mined blocks.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "rilo/crypto/keccak.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/state/chain_state.hpp"
#include "rilo/state/chain_state_json.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/hex.hpp"
#include "rilo/wire/preimage.hpp"
#include "rilo/wire/transaction.hpp"

namespace rilo::state::testing {

inline constexpr std::uint64_t CHAIN = 1;
inline constexpr u128 FEE = 100'000'000;
inline constexpr u128 RILO = 1'000'000'000'000;

// Key pair number `n`, from the seed of 32 bytes all equal to n (cached: keys are slow).
inline const crypto::KeyPair& key(std::uint8_t n) {
  static std::array<crypto::KeyPair, 8> keys = [] {
    std::array<crypto::KeyPair, 8> out;
    for (std::uint8_t i = 0; i < out.size(); ++i) {
      std::array<std::uint8_t, 32> seed;
      seed.fill(i);
      out[i] = std::move(crypto::generate_keypair_from_seed(seed).value());
    }
    return out;
  }();
  return keys.at(n);
}
inline const std::string& addr(std::uint8_t n) {
  return key(n).address;
}

inline wire::SignedTransaction sign(const crypto::KeyPair& signer, std::uint64_t nonce,
                                    wire::TxPayload payload, std::uint64_t chain_id = CHAIN) {
  wire::SignedTransaction tx{
      chain_id, nonce, std::move(payload), wire::to_hex(signer.public_key), {}};
  const auto message = wire::signing_preimage(tx);
  if (message.ok())
    tx.signature_hex = wire::to_hex(crypto::sign_message(*message, signer.secret_key).value());
  return tx;
}

inline std::string dec(u128 v) {
  return wire::format_u128(v);
}

inline wire::SignedTransaction transfer(std::uint8_t from, const std::string& to, u128 amount,
                                        std::uint64_t nonce, u128 fee = FEE) {
  return sign(key(from), nonce, wire::Transfer{addr(from), to, dec(amount), dec(fee)});
}

// A Keccak-256 hash chain: element[i] is keccak^i(seed); the root is element[length].
struct HashChain {
  std::vector<Hash32> element;
  explicit HashChain(std::uint32_t length, std::uint8_t seed_byte = 7) {
    Hash32 h;
    h.fill(seed_byte);
    element.push_back(h);
    for (std::uint32_t i = 0; i < length; ++i) element.push_back(h = crypto::keccak_256(h));
  }
  std::string root_hex() const { return wire::to_hex(element.back()); }
  // The element from which `steps` hashes reach the root.
  std::string preimage_hex(std::uint32_t steps) const {
    return wire::to_hex(element[element.size() - 1 - steps]);
  }
};

// The block a lone transaction is applied in: its height and timestamp, before channels expire.
inline constexpr std::uint64_t TX_HEIGHT = 5;
inline constexpr std::uint64_t TX_TIME = 1'700'000'000;
inline constexpr std::uint64_t CHANNEL_EXPIRY = TX_TIME + 100;

inline wire::OpenChannel open_payload(std::uint8_t from, std::uint8_t to, u128 deposit,
                                      const HashChain& chain, std::uint32_t max_steps,
                                      u128 unit_price, std::uint64_t expires_at = CHANNEL_EXPIRY,
                                      u128 fee = FEE) {
  return {addr(from), addr(to),        dec(deposit), chain.root_hex(),
          max_steps,  dec(unit_price), expires_at,   dec(fee)};
}

// The map key of the channel that `from` opens to `to` with its transaction of `nonce`.
inline std::string channel_key(std::uint8_t from, std::uint8_t to, std::uint64_t nonce,
                               const HashChain& chain) {
  return wire::to_hex(
      wire::derive_channel_id(CHAIN, addr(from), addr(to), nonce, chain.element.back()).value());
}

inline wire::SignedTransaction close_tx(std::uint8_t signer, const std::string& channel_id,
                                        const std::string& preimage_hex, std::uint32_t steps,
                                        std::uint64_t nonce) {
  return sign(key(signer), nonce, wire::CloseChannel{channel_id, preimage_hex, steps, dec(FEE)});
}

}  // namespace rilo::state::testing
