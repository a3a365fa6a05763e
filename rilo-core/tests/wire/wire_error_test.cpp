/*
 * Pins the display texts of wire and crypto errors, word for word.
 */
#include "rilo/wire/wire_error.hpp"

#include <gtest/gtest.h>

using rilo::crypto::CryptoError;
using rilo::wire::WireError;

// A WireError built from a CryptoError puts "crypto error: " before the full inner text, so two
// prefixes stand before the reason; hex and decimal errors add a single prefix to theirs.
TEST(ErrorDisplay, NestedAndPlainTexts) {
  EXPECT_EQ(WireError(CryptoError::invalid_address("invalid checksum")).display(),
            "crypto error: invalid rilo1 Bech32m address: invalid checksum");
  EXPECT_EQ(WireError::invalid_hex("Odd number of digits").display(),
            "invalid hex field: Odd number of digits");
  EXPECT_EQ(WireError::invalid_decimal("invalid digit found in string").display(),
            "invalid decimal u128 field: invalid digit found in string");
  EXPECT_EQ(CryptoError::invalid_secret_key().display(), "invalid secret key length or encoding");
  EXPECT_EQ(CryptoError::invalid_public_key().display(), "invalid public key length or encoding");
  EXPECT_EQ(CryptoError::keygen_or_signing_failed().display(), "key generation or signing failed");
}
