/*
 * Turns a wire error into text: a prefix chosen by its kind, followed by the crypto error's own
 * text or the stored message.
 */
#include "rilo/wire/wire_error.hpp"

namespace rilo::wire {

std::string WireError::display() const {
  switch (kind) {
    case Kind::Crypto:
      return "crypto error: " + crypto.display();
    case Kind::InvalidHex:
      return "invalid hex field: " + message;
    case Kind::InvalidDecimal:
      return "invalid decimal u128 field: " + message;
  }
  // Reached only when kind holds none of the values handled above.
  return {};
}

}  // namespace rilo::wire
