/*
 * Finds the address a transaction comes from. Transfers and channel openings name their sender in
 * the payload; other payloads fall back on the address derived from the envelope's public key.
 */
#include "rilo/wire/signer.hpp"

#include <variant>

#include "rilo/crypto/address.hpp"
#include "rilo/wire/hex.hpp"

namespace rilo::wire {

std::optional<std::string> signer_address(const SignedTransaction& tx) {
  auto key = decode_hex(tx.public_key_hex);
  // Hex that does not decode and a key that yields no address both end as nullopt, without the
  // reason.
  if (!key.ok()) return std::nullopt;
  auto address = crypto::derive_address_from_pubkey(*key);
  if (!address.ok()) return std::nullopt;
  return std::move(address).value();
}

std::optional<std::string> sender_of(const SignedTransaction& tx) {
  if (const auto* t = std::get_if<Transfer>(&tx.payload)) return t->sender;
  if (const auto* o = std::get_if<OpenChannel>(&tx.payload)) return o->sender;
  return signer_address(tx);
}

}  // namespace rilo::wire
