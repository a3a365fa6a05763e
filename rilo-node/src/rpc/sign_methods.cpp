/*
 * Checks that a signature over a message belongs to an address, working only from the request's
 * parameters. verify_message collects all four texts first, then decodes the three hex ones
 * through decode_hex_param, and only then does the cryptography.
 */
#include "rpc/sign_methods.hpp"

#include <array>
#include <optional>

#include "rilo/crypto/address.hpp"
#include "rilo/crypto/keys.hpp"
#include "rilo/wire/hex.hpp"
#include "rpc/params.hpp"

namespace rilo::rpc {

Result<Bytes, std::string> decode_hex_param(std::string_view normalised) {
  // decode_hex drops one leading "0x" itself; normalisation already did, so a second one
  // must stay part of the digits.
  std::string prefixed = "0x";
  prefixed.append(normalised);
  return wire::decode_hex(prefixed);
}

MethodResult verify_message(const json::Value& params) {
  constexpr std::array<std::string_view, 4> NAMES = {"address", "messageHex", "publicKeyHex",
                                                     "signatureHex"};
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < NAMES.size(); ++i) {
    auto text = text_param(params, NAMES[i]);
    if (!text) return make_err(missing_param(NAMES[i]));
    texts[i] = std::move(*text);
  }
  std::string address(trim_unicode_whitespace(texts[0]));
  std::array<Bytes, 3> decoded;
  for (std::size_t i = 1; i < NAMES.size(); ++i) {
    auto bytes = decode_hex_param(normalise_hex(texts[i]));
    if (!bytes.ok()) return make_err("invalid " + std::string(NAMES[i]) + ": " + bytes.error());
    // Shifts names 1..3 to slots 0..2, so the binding below relies on NAMES keeping the order
    // message, key, signature.
    decoded[i - 1] = std::move(bytes).value();
  }
  const auto& [message, public_key, signature] = decoded;
  auto derived = crypto::derive_address_from_pubkey(public_key);
  // A key that yields no address gives false here; && stops at the first failure, so
  // derived.value() is read only on success and the signature is checked only for a matching
  // address.
  const bool valid = derived.ok() && derived.value() == address &&
                     crypto::verify_signature(message, signature, public_key);
  json::Value result = json::Value::empty_object();
  result.add("address", json::Value(address));
  result.add("valid", json::Value(valid));
  return result;
}

}  // namespace rilo::rpc
