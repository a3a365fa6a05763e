// "rilo_verifyMessage": checks a signature over arbitrary bytes against an address.
//
// Parameters address, messageHex, publicKeyHex, signatureHex (all text, required, checked in
// this order). The hex ones are normalised (blanks, "0x") and decoded in the order message,
// key, signature; a decoding fault fails with "invalid {name}: {decoder's description}".
// A key that is not the address's, a bad length or a signature that does not verify is
// {"valid": false}, never an error. Takes no lock.
#pragma once

#include "rpc/envelope.hpp"

namespace rilo::rpc {

MethodResult verify_message(const json::Value& params);

// Hex-decodes a normalised parameter text (no prefix is dropped here any more).
Result<Bytes, std::string> decode_hex_param(std::string_view normalised);

}  // namespace rilo::rpc
