#pragma once

#include "rpc/envelope.hpp"

namespace rilo::rpc {

// rilo_verifyMessage: address, messageHex, publicKeyHex, signatureHex (text, required, checked
// in this order); the hex ones normalised and decoded message, key, signature, a fault failing
// with "invalid {name}: {decoder's description}". A mismatch is {"valid": false}, never an error.
MethodResult verify_message(const json::Value& params);

// Hex-decodes a normalised parameter text (no prefix is dropped here any more).
Result<Bytes, std::string> decode_hex_param(std::string_view normalised);

}  // namespace rilo::rpc
